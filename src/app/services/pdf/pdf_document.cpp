#include "pdf_document.h"

#include <poppler-qt6.h>

namespace quendral {

PdfDocument::PdfDocument(QString path, std::unique_ptr<Poppler::Document> document, int pageCount)
    : m_path(std::move(path)), m_pageCount(pageCount), m_document(std::move(document))
{
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::close()
{
    std::lock_guard lock(m_mutex);
    m_document.reset();
}

bool PdfDocument::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return !m_document;
}

} // namespace quendral
