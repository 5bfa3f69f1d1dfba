#pragma once

#include <QString>

#include <stdexcept>

namespace quendral {

// Every failure of PdfService: a document that cannot be opened, a page that does not exist
// or cannot be rendered, a page image that cannot be written.
class PdfRenderException : public std::runtime_error {
public:
    explicit PdfRenderException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace quendral
