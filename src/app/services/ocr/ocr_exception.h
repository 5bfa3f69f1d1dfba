#pragma once

#include <QString>

#include <stdexcept>

namespace quendral {

// The channel answered a call without a reply. Its text form is the message alone.
class OcrException : public std::runtime_error {
public:
    explicit OcrException(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The host's reply does not have the shape of an OCR result; no partial result is given.
class OcrReplyError : public std::runtime_error {
public:
    explicit OcrReplyError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace quendral
