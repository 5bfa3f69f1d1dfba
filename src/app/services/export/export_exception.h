#pragma once

#include <QString>

#include <stdexcept>

namespace quendral {

// A failed export: a page that could not be prepared, the safety check, the output file.
class ExportException : public std::runtime_error {
public:
    explicit ExportException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace quendral
