#pragma once

#include "services/ocr/text_layer.h"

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

// An open PDF. One Poppler document must not be used by two threads at once, so every render
// leases a Poppler document of its own: the one opened first, or another opened from the same
// file when several pages render side by side. A lease keeps its document alive after the
// caller let go of the PdfDocument.
class PdfDocument {
public:
    PdfDocument(QString path, std::unique_ptr<Poppler::Document> document, int pageCount);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Opens the file with the rendering settings every page uses; throws PdfRenderException
    // naming the file when Poppler cannot open it or it is locked by a password.
    static std::unique_ptr<Poppler::Document> load(const QString &path);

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
        Lease lease(*this);
        return fn(static_cast<const Poppler::Document *>(lease.document.get()));
    }

private:
    struct Lease {
        explicit Lease(PdfDocument &owner);
        ~Lease();
        PdfDocument &owner;
        std::unique_ptr<Poppler::Document> document;
    };

    const QString m_path;
    const int m_pageCount;
    std::atomic<bool> m_closed{false};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Poppler::Document>> m_idle;
    mutable std::mutex m_errorsMutex;
    std::set<int> m_pagesWithErrors;
    QHash<int, QList<TextLayerWord>> m_textLayers;
};

} // namespace quendral
