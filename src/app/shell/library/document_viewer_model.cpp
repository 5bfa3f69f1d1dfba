/*
 * Holds the state behind the viewer of one library document: which file is open, its rendered
 * pages and thumbnails, and the current page. loadPdf() resets that state, opens the redacted or
 * original file and signals the view, which then asks for images through requestPage() and
 * requestThumb(). The work runs in coroutines that may outlive the file or the model, so after a
 * wait they check a QPointer, and loading and rendering also compare m_generation. Most user
 * actions come as a pair: an underscored method passes the plain one through
 * library_actions::reported().
 */
#include "shell/library/document_viewer_model.h"

#include "shell/guarded_zone.h"
#include "shell/library/library_actions.h"
#include "shell/library/library_texts.h"

#include "services/log_categories.h"

namespace quendral {

using namespace std::chrono_literals;

using library_actions::isFile;

DocumentViewerModel::DocumentViewerModel(LibraryService::Entry document, Ports ports, QObject *parent)
    : QObject(parent), m_doc(std::move(document)), m_ports(std::move(ports)), m_library(m_ports.library)
{
}

DocumentViewerModel::~DocumentViewerModel()
{
    closeFile();
}

void DocumentViewerModel::start()
{
    startGuarded(_loadPdf());
}

void DocumentViewerModel::closeFile()
{
    // Closed explicitly because a running render may hold its own share of the file; dropping the
    // model's share alone would not close it then.
    if (m_pdfDocument)
        m_pdfDocument->close();
    m_pdfDocument.reset();
}

bool DocumentViewerModel::showsToggle() const
{
    return !m_isLoading && !m_error && m_doc->redactedFilePath.has_value() && m_library
           && m_library->hasOriginal(*m_doc);
}

library_actions::Context DocumentViewerModel::context()
{
    return {this, m_library, m_ports.prompter, m_ports.snackBars};
}

QString DocumentViewerModel::pageLabel() const
{
    // Pages count from 0 inside and from 1 on screen: index 0 of 5 reads "Page 1 of 5".
    return QStringLiteral("Page %1 of %2").arg(m_currentPage + 1).arg(m_totalPages);
}

QString DocumentViewerModel::_formatDate(const QDateTime &local)
{
    return library_texts::formatDay(local) + QLatin1Char(' ') + library_texts::formatTime(local.time());
}

QString DocumentViewerModel::lastSentLine() const
{
    if (!m_doc->lastSharedAt)
        return {};
    return QStringLiteral("Last sent ") + _formatDate(m_doc->lastSharedAt->toDateTime().toLocalTime());
}

QRect DocumentViewerModel::anchorRect() const
{
    return library_actions::anchorOr(m_anchor);
}

DocumentViewerModel::Slot DocumentViewerModel::pageSlot(int index) const
{
    // Checked first because a page whose render threw has no cache entry and would otherwise look
    // pending.
    if (m_failedPages.contains(index))
        return Slot::failed;
    const auto found = m_pageImages.constFind(index);
    if (found == m_pageImages.constEnd())
        return m_isLoading || !m_pdfDocument ? Slot::failed : Slot::pending;
    // An entry without an image, or with empty data, is a finished render that gave nothing. It
    // shows as failed and is not requested again until the next load.
    return found->has_value() && !found->value().jpeg.isEmpty() ? Slot::image : Slot::failed;
}

DocumentViewerModel::Slot DocumentViewerModel::thumbSlot(int index) const
{
    const auto found = m_thumbImages.constFind(index);
    // Failed thumbnails are not recorded, so one that is neither cached nor pending counts as
    // failed, including one not yet requested.
    if (found == m_thumbImages.constEnd())
        return m_pendingThumbs.contains(index) ? Slot::pending : Slot::failed;
    return found->has_value() && !found->value().jpeg.isEmpty() ? Slot::image : Slot::failed;
}

std::optional<RenderedImage> DocumentViewerModel::pageImage(int index) const
{
    return m_pageImages.value(index);
}

std::optional<RenderedImage> DocumentViewerModel::thumbImage(int index) const
{
    return m_thumbImages.value(index);
}

void DocumentViewerModel::requestPage(int index)
{
    // A page whose render threw is in neither set, so asking again tries it again.
    if (!m_pdfDocument || index < 0 || index >= m_totalPages || m_pageImages.contains(index)
        || m_pendingPages.contains(index))
        return;
    // Model and index are parameters, not captures: parameters are copied into the coroutine's
    // frame, while the lambda is gone after this statement. The task starts at once, so the page
    // is already marked pending when this method returns.
    startGuarded([](QPointer<DocumentViewerModel> self, int i) -> QCoro::Task<> {
        auto rendering = self->_renderPage(i);
        co_await std::move(rendering);
    }(this, index));
}

void DocumentViewerModel::requestThumb(int index)
{
    if (!m_pdfDocument || index < 0 || index >= m_totalPages || m_thumbImages.contains(index)
        || m_pendingThumbs.contains(index))
        return;
    startGuarded([](QPointer<DocumentViewerModel> self, int i) -> QCoro::Task<> {
        auto rendering = self->_renderThumb(i);
        co_await std::move(rendering);
    }(this, index));
}

QCoro::Task<std::optional<RenderedImage>> DocumentViewerModel::render(int index, RenderKind kind)
{
    // This reference and the one to the pending set point into the model, so they must not be used
    // after the wait; from there on the code goes through self.
    auto &cache = kind == RenderKind::page ? m_pageImages : m_thumbImages;
    if (cache.contains(index))
        co_return cache.value(index);
    if (!m_pdfDocument)
        co_return std::nullopt;
    // This share keeps the file object alive during the render even if closeFile() drops the
    // model's own.
    std::shared_ptr<ViewerPdf> pdf = m_pdfDocument;
    const int generation = m_generation;
    QPointer<DocumentViewerModel> self(this);
    auto &pending = kind == RenderKind::page ? m_pendingPages : m_pendingThumbs;
    pending.insert(index);
    if (kind == RenderKind::page) {
        // A page that failed before shows its spinner while it is tried again.
        m_failedPages.remove(index);
        // Nothing is rendered yet; the signal makes the view read pageSlot() again, which now says
        // pending.
        Q_EMIT pageRendered(index);
    }
    std::optional<RenderedImage> image;
    QString failure;
    try {
        auto rendering = pdf->render(index, kind);
        image = co_await std::move(rendering);
    } catch (...) {
        // Kept as text because a coroutine cannot wait inside a catch block; a non-null string
        // marks the failure from here on.
        failure = describeException(std::current_exception());
    }
    pdf.reset();
    // A render of a file that is no longer open, or of a viewer that has gone, lands nowhere.
    if (!self || generation != self->m_generation)
        co_return std::nullopt;
    if (kind == RenderKind::page) {
        self->m_pendingPages.remove(index);
        if (!failure.isNull()) {
            qCWarning(lcLibrary).noquote()
                << QStringLiteral("DocumentViewer: page %1 render failed: %2").arg(index + 1).arg(failure);
            self->m_failedPages.insert(index);
        } else {
            // An empty result is stored too, unlike a failure, so it is not rendered again.
            self->m_pageImages.insert(index, image);
        }
        Q_EMIT self->pageRendered(index);
    } else {
        self->m_pendingThumbs.remove(index);
        if (failure.isNull())
            self->m_thumbImages.insert(index, image);
        Q_EMIT self->thumbRendered(index);
    }
    if (!failure.isNull())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<std::optional<RenderedImage>> DocumentViewerModel::_renderPage(int index)
{
    return render(index, RenderKind::page);
}

QCoro::Task<std::optional<RenderedImage>> DocumentViewerModel::_renderThumb(int index)
{
    return render(index, RenderKind::thumbnail);
}

// Asks the view to move and leaves m_currentPage alone; that follows when pagerSettled() reports
// the new page.
void DocumentViewerModel::_goToPage(int index)
{
    // While a file loads no pager is shown, and the count is the old file's.
    if (m_isLoading || !m_pdfDocument)
        return;
    if (index >= 0 && index < m_totalPages)
        Q_EMIT pageMoveRequested(index);
}

// Ignores a repeat of the current page, so changed() is not sent for nothing.
void DocumentViewerModel::pagerSettled(int index)
{
    if (index < 0 || index >= m_totalPages || index == m_currentPage)
        return;
    m_currentPage = index;
    Q_EMIT changed();
}

void DocumentViewerModel::setZoomed(bool zoomed)
{
    if (zoomed == m_isZoomed)
        return;
    m_isZoomed = zoomed;
    Q_EMIT changed();
}

// True means the key was taken, even where there is no page to move to. End with no pages asks for
// index -1, which _goToPage() refuses.
bool DocumentViewerModel::_handleKeyEvent(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        _prevPage();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        _nextPage();
        return true;
    case Qt::Key_Home:
        _goToPage(0);
        return true;
    case Qt::Key_End:
        _goToPage(m_totalPages - 1);
        return true;
    default:
        return false;
    }
}

// With 5 pages, " 3 " gives 3, while "0", "6" and "abc" give nothing. The number counts from 1, so
// the caller subtracts one.
std::optional<int> DocumentViewerModel::parsePageAnswer(const QString &answer, int pages)
{
    bool ok = false;
    const int number = answer.trimmed().toInt(&ok, 10);
    if (!ok || number < 1 || number > pages)
        return std::nullopt;
    return number;
}

QCoro::Task<> DocumentViewerModel::_loadPdf(bool forceOriginal)
{
    return library_actions::reported(loadPdf(forceOriginal));
}

QCoro::Task<> DocumentViewerModel::loadPdf(bool forceOriginal)
{
    // Makes earlier loads and renders stale. If load 4 is still opening when load 5 starts, it
    // finds 4 != 5 on return, closes its own file and touches nothing else.
    const int generation = ++m_generation;
    m_isLoading = true;
    m_error.reset();
    // Images, pending marks and failures belong to the old file and are keyed by page index alone,
    // so any left over would be taken for pages of the new one.
    m_pageImages.clear();
    m_thumbImages.clear();
    m_pendingPages.clear();
    m_pendingThumbs.clear();
    m_failedPages.clear();
    closeFile();
    Q_EMIT changed();

    QString relative;
    if (forceOriginal || !m_doc->redactedFilePath || !m_showingRedacted) {
        relative = m_doc->originalFilePath;
        // Keeps the flag true to what is shown, also when there is no redacted file to show.
        m_showingRedacted = false;
    } else {
        relative = *m_doc->redactedFilePath;
    }
    const QString path = m_library ? m_library->resolve(relative) : QString();
    if (!isFile(path)) {
        m_isLoading = false;
        m_error = notFoundText;
        Q_EMIT changed();
        co_return;
    }

    QPointer<DocumentViewerModel> self(this);
    std::shared_ptr<ViewerPdf> pdf;
    QString failure;
    try {
        auto opening = m_ports.rasteriser->open(path);
        pdf = co_await std::move(opening);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // The model may be gone, so self is tested before its generation is read. The state now
    // belongs to a newer load, and the file just opened has no other owner to close it.
    if (!self || generation != self->m_generation) {
        if (pdf)
            pdf->close();
        co_return;
    }
    // Covers an open that threw and one that gave no file; in the second case the logged reason is
    // empty.
    if (!pdf) {
        qCWarning(lcLibrary).noquote() << QStringLiteral("Library PDF open failed: ") + failure;
        m_isLoading = false;
        m_error = unopenableText;
        Q_EMIT changed();
        co_return;
    }
    m_pdfDocument = pdf;
    m_totalPages = pdf->pageCount();
    // Switching between the two versions keeps the reader's page where it can: index 4 stays in a
    // file of 6 pages and goes back to 0 in one of 3.
    if (m_currentPage >= m_totalPages)
        m_currentPage = 0;
    m_isZoomed = false;
    // Cleared before the signals, together with the file and page count set above, so a listener
    // that requests pages or reads slots in answer meets a finished load.
    m_isLoading = false;
    Q_EMIT fileLoaded();
    Q_EMIT changed();
}

QCoro::Task<> DocumentViewerModel::_switchToOriginal()
{
    return library_actions::reported(switchToOriginal());
}

QCoro::Task<> DocumentViewerModel::switchToOriginal()
{
    if (!m_showingRedacted)
        co_return;
    QPointer<DocumentViewerModel> self(this);
    auto asking = m_ports.prompter->confirm(
        QStringLiteral("View Original"),
        QStringLiteral("The original document contains unredacted PII. Are you sure you want to view it?"),
        QStringLiteral("Cancel"), QStringLiteral("View Original"));
    const bool yes = co_await std::move(asking);
    // Declining leaves the redacted file open and the flag unchanged.
    if (!yes || !self)
        co_return;
    m_showingRedacted = false;
    Q_EMIT changed();
    // The plain loadPdf() is enough, as this coroutine already runs inside reported().
    auto loading = loadPdf(true);
    co_await std::move(loading);
}

QCoro::Task<> DocumentViewerModel::_switchToRedacted()
{
    if (m_showingRedacted)
        co_return;
    // Must be set before loading, because loadPdf() chooses the file by this flag.
    m_showingRedacted = true;
    Q_EMIT changed();
    auto loading = _loadPdf();
    co_await std::move(loading);
}

QCoro::Task<> DocumentViewerModel::_jumpToPage()
{
    return library_actions::reported(jumpToPage());
}

QCoro::Task<> DocumentViewerModel::jumpToPage()
{
    QPointer<DocumentViewerModel> self(this);
    const QString hint = QStringLiteral("1–") + QString::number(m_totalPages);
    auto asking = m_ports.textPrompter->askText(QStringLiteral("Go to page"), QString::number(m_currentPage + 1), hint,
                                                QStringLiteral("Cancel"), QStringLiteral("Go"), true, {});
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    // Checked against the page count as it is after the dialog, since a load may have changed it
    // meanwhile.
    const std::optional<int> page = parsePageAnswer(*answer, m_totalPages);
    if (page)
        _goToPage(*page - 1);
    else if (!answer->trimmed().isEmpty())
        m_ports.snackBars->showSnackBar(library_texts::noSuchPage(*answer, m_totalPages), std::chrono::seconds(4),
                                        false);
}

QCoro::Task<> DocumentViewerModel::_shareDocument()
{
    return library_actions::reported(shareDocument());
}

QCoro::Task<> DocumentViewerModel::shareDocument()
{
    QPointer<DocumentViewerModel> self(this);
    const LibraryService::Entry entry = m_doc;
    // Shares the version on screen; without a redacted file that is the original.
    const bool original = !entry->redactedFilePath || !m_showingRedacted;
    auto sharing = library_actions::share(context(), entry, original, m_ports.sharer, [this] { return anchorRect(); });
    const bool shared = co_await std::move(sharing);
    if (shared && self)
        Q_EMIT self->changed();
}

QCoro::Task<> DocumentViewerModel::_renameDocument()
{
    return library_actions::reported(renameDocument());
}

QCoro::Task<> DocumentViewerModel::renameDocument()
{
    QPointer<DocumentViewerModel> self(this);
    const LibraryService::Entry entry = m_doc;
    auto asking = m_ports.textPrompter->askText(QStringLiteral("Rename"), entry->title,
                                                QStringLiteral("Document title"), QStringLiteral("Cancel"),
                                                QStringLiteral("Save"), false, &LibraryService::titleProblem);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !self || !m_library)
        co_return;
    const QString title = answer->trimmed();
    // The dialog was given the same check, but the title to be saved is the trimmed one, so it is
    // checked again in that form.
    if (const std::optional<QString> refused = LibraryService::titleProblem(title)) {
        if (m_ports.snackBars)
            m_ports.snackBars->showSnackBar(*refused, std::chrono::seconds(4), true);
        co_return;
    }
    QPointer<LibraryService> library = m_library;
    auto renaming = library->rename(entry->id, title);
    co_await std::move(renaming);
    // The entry is the library's own, so the new title is already in it.
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<> DocumentViewerModel::_deleteDocument()
{
    return library_actions::reported(deleteDocument());
}

QCoro::Task<> DocumentViewerModel::deleteDocument()
{
    QPointer<DocumentViewerModel> self(this);
    auto deleting = library_actions::remove(context(), m_doc);
    const bool deleted = co_await std::move(deleting);
    // The viewer closes only after a real deletion; when remove() answers false it stays open.
    if (deleted && self)
        self->m_ports.navigator->popTop();
}

} // namespace quendral
