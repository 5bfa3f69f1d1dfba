#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quendral {

// A file waiting to be opened: the command line and the file-open channel set it, the
// workspace takes it. Listeners hear every change; setting the value it already holds is
// no change. UI thread only.
class PendingFilePath : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> value() const { return m_value; }
    void setValue(std::optional<QString> path);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};

// The process's one pending path, created at first use and never freed.
PendingFilePath &pendingFilePath();

} // namespace quendral
