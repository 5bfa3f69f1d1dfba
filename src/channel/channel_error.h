#pragma once

#include "channel_export.h"

#include <QString>
#include <QVariant>

#include <stdexcept>

namespace quendral {

// A message on a channel could not be encoded or decoded (truncated, malformed, unsupported type).
class QUENDRAL_CHANNEL_EXPORT CodecError : public std::runtime_error {
public:
    explicit CodecError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An error reply from the other side of a method channel, or a call nobody handles.
class QUENDRAL_CHANNEL_EXPORT MethodChannelError : public std::runtime_error {
public:
    MethodChannelError(QString code, QString message, QVariant details = {}, bool notImplemented = false)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
          m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details)),
          m_notImplemented(notImplemented) {}

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }
    // True when the other side has no handler for the channel or the method.
    bool isNotImplemented() const { return m_notImplemented; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
    bool m_notImplemented;
};

} // namespace quendral
