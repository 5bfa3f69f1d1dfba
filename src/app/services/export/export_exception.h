#pragma once

#include <QString>

#include <stdexcept>
#include <utility>

namespace quendral {

// A failed export: a page that could not be prepared, the safety check, the output file.
// `reason` is what a person is told when the cause is one they can mend ("There is not
// enough space in Documents."); empty when the message is all there is.
class ExportException : public std::runtime_error {
public:
    explicit ExportException(const QString &message, QString reason = {})
        : std::runtime_error(message.toStdString()), m_reason(std::move(reason))
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace quendral
