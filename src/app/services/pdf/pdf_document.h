#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace Poppler {
class Document;
}

namespace quendral {

// An open PDF. Poppler's document must not be used by two threads at once, so every use goes
// through withDocument(), which also lets a render in a worker keep the document alive while
// the caller has already let go of it.
class PdfDocument {
public:
    PdfDocument(QString path, std::unique_ptr<Poppler::Document> document, int pageCount);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    QString path() const { return m_path; }
    int pageCount() const { return m_pageCount; }

    // Releases Poppler's document once a running render is done; later renders fail.
    void close();
    bool isClosed() const;

    // Runs fn with the document (nullptr once closed), one caller at a time.
    template <typename Fn> auto withDocument(Fn &&fn)
    {
        std::lock_guard lock(m_mutex);
        return fn(static_cast<const Poppler::Document *>(m_document.get()));
    }

private:
    const QString m_path;
    const int m_pageCount;
    mutable std::mutex m_mutex;
    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace quendral
