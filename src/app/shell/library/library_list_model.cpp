/*
 * Turns library entries into the texts and colours of a row, and runs the list's actions as
 * coroutines. Apart from opening a document, a public action hands a private coroutine to
 * library_actions::reported(), so the private ones may simply throw. Whatever is awaited can
 * outlast the model or the library, so both are reached through QPointers afterwards. The model
 * keeps no copy of the entries: changed() carries no data and only tells the view to ask
 * documents() and row() again.
 */
#include "shell/library/library_list_model.h"

#include "shell/library/library_actions.h"
#include "shell/library/library_colours.h"
#include "shell/library/library_texts.h"

namespace quendral {

using namespace std::chrono_literals;

using library_actions::isFile;
using library_actions::reportCaught;

// m_library is initialised from m_ports, as ports has been moved from by then, so m_ports must
// stay declared first.
LibraryListModel::LibraryListModel(Ports ports, QObject *parent)
    : QObject(parent), m_ports(std::move(ports)), m_library(m_ports.library)
{
}

// Gives an empty list once the library is gone, so callers need no check of their own.
QList<LibraryService::Entry> LibraryListModel::documents() const
{
    return m_library ? m_library->documents() : QList<LibraryService::Entry>();
}

QString LibraryListModel::_formatTime(QTime time)
{
    return library_texts::formatTime(time);
}

QString LibraryListModel::_monthName(int month)
{
    return library_texts::monthName(month);
}

QString LibraryListModel::dateLine(const QDateTime &local)
{
    return library_texts::formatDay(local) + QStringLiteral(" • ") + _formatTime(local.time());
}

LibraryListModel::Row LibraryListModel::row(const LibraryDocument &document) const
{
    Row row;
    row.id = document.id;
    row.title = document.title;
    // dateLine() prints the clock time it is handed, so the change to local time has to happen
    // here.
    row.dateLine = dateLine(document.createdAt.toDateTime().toLocalTime());
    // The count stands beside "Redacted": it is what the redacted PDF holds.
    const std::optional<int> held = document.redactedFilePath ? document.redactedPageCount : std::nullopt;
    // With 5 pages of which the redacted file holds 3, the row shows pagesHeld(3, 5). When it
    // holds all 5, when its count is unknown or when there is no redacted file, the plain count of
    // 5 is shown.
    row.pageCount = held && *held < document.pageCount ? library_texts::pagesHeld(*held, document.pageCount)
                                                       : library_texts::pageCount(document.pageCount);
    switch (document.status) {
    case DocumentStatus::notRedacted:
        row.chipText = QStringLiteral("Not redacted");
        row.chipColour = library_colours::amber;
        break;
    case DocumentStatus::redacted:
        row.chipText = QStringLiteral("Redacted");
        row.chipColour = library_colours::green;
        break;
    case DocumentStatus::exported:
        row.chipText = QStringLiteral("Exported");
        row.chipColour = library_colours::indigo;
        break;
    }
    // The path stays empty when the file is missing, on which the row widget paints a document
    // icon instead.
    const QString thumbnail = m_library ? m_library->resolve(document.thumbnailPath) : QString();
    if (isFile(thumbnail))
        row.thumbnailPath = thumbnail;
    return row;
}

QRect LibraryListModel::anchorRect() const
{
    return library_actions::anchorOr(m_anchor);
}

library_actions::Context LibraryListModel::context()
{
    return {this, m_library, m_ports.prompter, m_ports.snackBars};
}

void LibraryListModel::showFloating(const QString &text)
{
    m_ports.snackBars->clearSnackBars();
    m_ports.snackBars->showSnackBar(text, 4s, true);
}

// Does nothing, and emits nothing, when the library is already initialised, so a view must draw
// its first state by itself.
QCoro::Task<> LibraryListModel::_ensureInitialized()
{
    if (!m_library || m_library->initialized())
        co_return;
    auto starting = _refresh();
    co_await std::move(starting);
}

QCoro::Task<> LibraryListModel::_refresh()
{
    return library_actions::reported(initAndRebuild());
}

QCoro::Task<> LibraryListModel::initAndRebuild()
{
    // These locals live in the coroutine frame, so they can still be tested when this has been
    // destroyed during the wait. If init() throws, changed() is skipped.
    QPointer<LibraryListModel> self(this);
    QPointer<LibraryService> library = m_library;
    if (!library)
        co_return;
    auto starting = library->init();
    co_await std::move(starting);
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<> LibraryListModel::_openDocument(LibraryService::Entry document)
{
    QPointer<LibraryListModel> self(this);
    // Caught here and not through reported(), so that changed() is still emitted after a failure.
    try {
        auto showing = m_ports.pages->showViewer(std::move(document));
        co_await std::move(showing);
    } catch (...) {
        reportCaught();
    }
    // Renames and deletions made in the viewer show here.
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<> LibraryListModel::_shareDocument(LibraryService::Entry document)
{
    return library_actions::reported(shareDocument(std::move(document)));
}

QCoro::Task<> LibraryListModel::shareDocument(LibraryService::Entry document)
{
    QPointer<LibraryListModel> self(this);
    // Nothing redacted to send: the same question as the viewer's before the original goes.
    const bool original = !document->redactedFilePath;
    // original has to be worked out before this call, which moves document away.
    auto sharing = library_actions::share(context(), std::move(document), original, m_ports.sharer,
                                          [this] { return anchorRect(); });
    const bool shared = co_await std::move(sharing);
    // A share that did not go through leaves the list as it is, without a rebuild.
    if (shared && self)
        Q_EMIT self->changed();
}

QCoro::Task<> LibraryListModel::_deleteDocument(LibraryService::Entry document)
{
    return library_actions::reported(deleteDocument(std::move(document)));
}

QCoro::Task<> LibraryListModel::deleteDocument(LibraryService::Entry document)
{
    QPointer<LibraryListModel> self(this);
    auto deleting = library_actions::remove(context(), std::move(document));
    const bool deleted = co_await std::move(deleting);
    if (deleted && self)
        Q_EMIT self->changed();
}

QCoro::Task<> LibraryListModel::_clearAll()
{
    return library_actions::reported(clearAll());
}

QCoro::Task<> LibraryListModel::clearAll()
{
    const qsizetype count = documents().size();
    // An empty library ends here without a question. A count above zero also proves that m_library
    // is set, since documents() is empty without it.
    if (count == 0)
        co_return;
    // Checked before asking, so the user is not made to confirm something that is then refused.
    if (m_library->activeDocumentId()) {
        showFloating(activeClearText);
        co_return;
    }
    QPointer<LibraryListModel> self(this);
    const QString body = QStringLiteral("Delete all %1 document%2? This permanently deletes every document in your "
                                        "Library, including originals, redacted versions, and saved redactions. "
                                        "This can't be undone.")
                             .arg(count)
                             .arg(count == 1 ? QString() : QStringLiteral("s"));
    auto asking = m_ports.prompter->confirm(QStringLiteral("Delete All Documents"), body, QStringLiteral("Cancel"),
                                            QStringLiteral("Delete all"));
    const bool yes = co_await std::move(asking);
    // The dialog may stay open for long, so both objects are tested again. self comes before
    // m_library, which is a member and must not be read once the model is gone.
    if (!yes || !self || !m_library)
        co_return;
    QPointer<LibraryService> library = m_library;
    auto deleting = library->deleteAllDocuments();
    const int failed = co_await std::move(deleting);
    if (!self)
        co_return;
    // Emitted even when some files failed, since others may have been deleted. The message
    // follows: "1 file could not be deleted." or "3 files could not be deleted."
    Q_EMIT self->changed();
    if (failed > 0)
        self->showFloating(QStringLiteral("%1 file%2 could not be deleted.")
                               .arg(failed)
                               .arg(failed == 1 ? QString() : QStringLiteral("s")));
}

} // namespace quendral
