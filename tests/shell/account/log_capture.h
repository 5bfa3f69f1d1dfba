#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace quendral::test {

// Collects the account component's log lines while it lives (debug included).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines;
    int count(const QString &line) const { return int(lines.count(line)); }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &);
    static void filter(QLoggingCategory *category);
    QtMessageHandler m_previous;
};

} // namespace quendral::test
