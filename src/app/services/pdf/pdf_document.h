#pragma once

#include "services/ocr/text_layer.h"
#include "services/pdf/pdf_render_exception.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Poppler {
class Document;
}

namespace quendral {

class PdfPageRenderer;

// An open PDF. One Poppler document must not be used by two threads at once, so every use
// leases a Poppler document of its own: the one opened first, or another opened from the same
// file when several pages render side by side. Page images are drawn by page renderers
// (Poppler's core), leased the same way, so each thread drawing pages keeps its own renderer
// and its caches from page to page. A lease keeps what it holds alive after the caller let go
// of the PdfDocument.
class PdfDocument {
public:
    PdfDocument(QString path, std::unique_ptr<Poppler::Document> document, int pageCount);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Opens the file with the rendering settings every page uses; throws PdfRenderException
    // naming the file when Poppler cannot open it or it is locked by a password.
    static std::unique_ptr<Poppler::Document> load(const QString &path);
    // The error for a file that cannot be opened, naming it and why.
    static PdfRenderException openFailure(const QString &path, bool locked);

    QString path() const { return m_path; }
    int pageCount() const { return m_pageCount; }

    // Releases the Poppler documents; a running render is asked to stop (see stopRequested)
    // and later renders fail.
    void close();
    bool isClosed() const { return m_closed.load(); }
    // Read by a running render between its drawing steps.
    const std::atomic<bool> &stopRequested() const { return m_closed; }

    // Whether Poppler reported errors the last time page pageNumber (counted from 1) was
    // drawn: the page may show less than it holds.
    bool drewWithErrors(int pageNumber) const;
    void setDrewWithErrors(int pageNumber, bool withErrors);
    // The words of page pageNumber's own text layer, in the pixels it was last rendered at;
    // none for a page of no text or not rendered yet.
    QList<TextLayerWord> textLayer(int pageNumber) const;
    void setTextLayer(int pageNumber, QList<TextLayerWord> words);

    // Runs fn with a Poppler document that no other thread uses meanwhile (nullptr once
    // closed). Throws PdfRenderException when a further document cannot be opened.
    template <typename Fn> auto withDocument(Fn &&fn)
    {
        Lease<Poppler::Document> lease(*this, m_idle);
        return fn(static_cast<const Poppler::Document *>(lease.item.get()));
    }
    // The same with a page renderer (nullptr once closed).
    template <typename Fn> auto withRenderer(Fn &&fn)
    {
        Lease<PdfPageRenderer> lease(*this, m_idleRenderers);
        return fn(lease.item.get());
    }

private:
    template <typename T> struct Lease {
        Lease(PdfDocument &owner, std::vector<std::unique_ptr<T>> &idle);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        PdfDocument &owner;
        std::vector<std::unique_ptr<T>> &idle;
        std::unique_ptr<T> item;
    };

    const QString m_path;
    const int m_pageCount;
    std::atomic<bool> m_closed{false};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Poppler::Document>> m_idle;
    std::vector<std::unique_ptr<PdfPageRenderer>> m_idleRenderers;
    mutable std::mutex m_errorsMutex;
    std::set<int> m_pagesWithErrors;
    QHash<int, QList<TextLayerWord>> m_textLayers;
};

} // namespace quendral
