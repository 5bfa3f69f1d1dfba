#pragma once

#include <QString>

#include <stdexcept>

namespace quendral {

// A PDF that could not be built or written.
class PdfWriteException : public std::runtime_error {
public:
    explicit PdfWriteException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace quendral
