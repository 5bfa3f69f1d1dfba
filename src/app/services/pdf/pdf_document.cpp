/*
 * Keeps one PDF open for several renders at once by lending out Poppler documents and page
 * renderers from two idle pools. A lease takes an idle item or opens another from the path, and
 * its destructor puts the item back for the next one. One mutex guards both pools; another guards
 * what is noted per page, the drawing errors and the text layer. Closing sets a flag and empties
 * the pools, and items still on lease are freed when their lease ends.
 */
#include "pdf_document.h"

#include "services/pdf/pdf_page_renderer.h"
#include "services/pdf/pdf_render_exception.h"

#include <QFile>
#include <QFileInfo>

#include <poppler-qt6.h>

namespace quendral {

namespace {

QString displayName(const QString &path)
{
    // A path ending in a slash has no file name, so "/scans/" is shown whole.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Why Poppler would not load the file, in the words a person can act on.
QString unreadableReason(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("it is missing or cannot be read");
    const QByteArray head = file.read(1024);
    if (head.isEmpty())
        return QStringLiteral("the file is empty");
    // Readers accept the header anywhere in the first kilobyte.
    if (!head.contains("%PDF-"))
        return QStringLiteral("it is not a PDF file");
    return QStringLiteral("the PDF file is damaged");
}

// The unnamed pointer only selects the overload by type; the lease passes null.
std::unique_ptr<Poppler::Document> openAnother(const QString &path, const Poppler::Document *)
{
    return PdfDocument::load(path);
}

std::unique_ptr<PdfPageRenderer> openAnother(const QString &path, const PdfPageRenderer *)
{
    return std::make_unique<PdfPageRenderer>(path);
}

int pagesIn(const Poppler::Document &document)
{
    return document.numPages();
}

int pagesIn(const PdfPageRenderer &renderer)
{
    return renderer.pageCount();
}

void goIdle(Poppler::Document &, bool) {}

// One idle renderer keeps its page bitmap for the next page drawn one after another; the
// others waiting beside it free theirs, so an open document holds at most one page bitmap
// it is not drawing on.
void goIdle(PdfPageRenderer &renderer, bool anotherIsIdle)
{
    if (anotherIsIdle)
        renderer.releaseBitmap();
}

} // namespace

PdfDocument::PdfDocument(QString path, std::unique_ptr<Poppler::Document> document, int pageCount)
    : m_path(std::move(path)), m_pageCount(pageCount)
{
    // Without a document the pool starts empty and the first lease opens one.
    if (document)
        m_idle.push_back(std::move(document));
}

PdfDocument::~PdfDocument() = default;

std::unique_ptr<Poppler::Document> PdfDocument::load(const QString &path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A locked document does load, so it is tested apart from null to name the password as the
    // cause.
    if (!document || document->isLocked())
        throw openFailure(path, document != nullptr);
    document->setPaperColor(Qt::white);
    // Poppler-Qt leaves both off; without them text edges come out jagged for OCR.
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    return document;
}

PdfRenderException PdfDocument::openFailure(const QString &path, bool locked)
{
    if (locked)
        return PdfRenderException(
            QStringLiteral("Cannot open \"%1\": the PDF file is protected by a password.").arg(displayName(path)));
    return PdfRenderException(QStringLiteral("Cannot open \"%1\": %2.").arg(displayName(path), unreadableReason(path)));
}

bool PdfDocument::drewWithErrors(int pageNumber) const
{
    std::lock_guard lock(m_errorsMutex);
    return m_pagesWithErrors.count(pageNumber) > 0;
}

void PdfDocument::setDrewWithErrors(int pageNumber, bool withErrors)
{
    std::lock_guard lock(m_errorsMutex);
    // A later draw without errors clears the page's earlier mark.
    if (withErrors)
        m_pagesWithErrors.insert(pageNumber);
    else
        m_pagesWithErrors.erase(pageNumber);
}

QList<TextLayerWord> PdfDocument::textLayer(int pageNumber) const
{
    std::lock_guard lock(m_errorsMutex);
    // A page with no stored layer gives an empty list.
    return m_textLayers.value(pageNumber);
}

void PdfDocument::setTextLayer(int pageNumber, QList<TextLayerWord> words)
{
    std::lock_guard lock(m_errorsMutex);
    m_textLayers.insert(pageNumber, std::move(words));
}

void PdfDocument::close()
{
    m_closed.store(true);
    // Declared outside the locked block, so the items are destroyed after the mutex is released.
    std::vector<std::unique_ptr<Poppler::Document>> idle;
    std::vector<std::unique_ptr<PdfPageRenderer>> idleRenderers;
    {
        std::lock_guard lock(m_mutex);
        idle.swap(m_idle);
        idleRenderers.swap(m_idleRenderers);
    }
}

template <typename T>
PdfDocument::Lease<T>::Lease(PdfDocument &owner, std::vector<std::unique_ptr<T>> &idle) : owner(owner), idle(idle)
{
    // On a closed document the lease holds no item, so test it before use.
    if (owner.isClosed())
        return;
    {
        std::lock_guard lock(owner.m_mutex);
        if (!idle.empty()) {
            item = std::move(idle.back());
            idle.pop_back();
            return;
        }
    }
    // Opened outside the lock: the other renders go on meanwhile.
    item = openAnother(owner.m_path, static_cast<const T *>(nullptr));
    // Throwing here skips the destructor, so the mismatched item is freed and never reaches the
    // pool.
    if (pagesIn(*item) != owner.m_pageCount)
        throw PdfRenderException(QStringLiteral("\"%1\" changed while it was open.").arg(displayName(owner.m_path)));
}

template <typename T> PdfDocument::Lease<T>::~Lease()
{
    if (!item || owner.isClosed())
        return;
    std::lock_guard lock(owner.m_mutex);
    // Asked again under the lock: close() may have emptied the pool since the first check, and an
    // item added now would stay there.
    if (owner.isClosed())
        return;
    // Must precede the push, which empties `item` and would make the pool look occupied: the first
    // renderer back keeps its bitmap, a second frees its own.
    goIdle(*item, !idle.empty());
    idle.push_back(std::move(item));
}

// The template bodies are in this source file, so both types are instantiated here for other
// callers to link.
template struct PdfDocument::Lease<Poppler::Document>;
template struct PdfDocument::Lease<PdfPageRenderer>;

} // namespace quendral
