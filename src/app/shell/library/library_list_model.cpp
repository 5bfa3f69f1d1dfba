#include "shell/library/library_list_model.h"

#include "shell/guarded_zone.h"
#include "shell/library/library_colours.h"
#include "shell/library/library_texts.h"

#include "workspace/export/sharer.h"

#include <QFileInfo>

namespace quendral {

using namespace std::chrono_literals;

namespace {

void reportCaught()
{
    _reportFatalError(describeException(std::current_exception()));
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

LibraryListModel::LibraryListModel(Ports ports, QObject *parent)
    : QObject(parent), m_ports(std::move(ports)), m_library(m_ports.library)
{
}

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
    row.dateLine = dateLine(document.createdAt.toDateTime().toLocalTime());
    row.pageCount = library_texts::pageCount(document.pageCount);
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
    const QString thumbnail = m_library ? m_library->resolve(document.thumbnailPath) : QString();
    if (isFile(thumbnail))
        row.thumbnailPath = thumbnail;
    return row;
}

QRect LibraryListModel::anchorRect() const
{
    const QRect fallback(QPoint(100, 100), QSize(200, 200));
    if (!m_anchor)
        return fallback;
    const QRect rect = m_anchor();
    return rect.isEmpty() ? fallback : rect;
}

void LibraryListModel::showFloating(const QString &text)
{
    m_ports.snackBars->clearSnackBars();
    m_ports.snackBars->showSnackBar(text, 4s, true);
}

QCoro::Task<> LibraryListModel::_ensureInitialized()
{
    if (!m_library || m_library->initialized())
        co_return;
    auto starting = _refresh();
    co_await std::move(starting);
}

QCoro::Task<> LibraryListModel::_refresh()
{
    try {
        auto starting = initAndRebuild();
        co_await std::move(starting);
    } catch (...) {
        reportCaught();
    }
}

QCoro::Task<> LibraryListModel::initAndRebuild()
{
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
    try {
        auto sharing = shareDocument(std::move(document));
        co_await std::move(sharing);
    } catch (...) {
        reportCaught();
    }
}

QCoro::Task<> LibraryListModel::shareDocument(LibraryService::Entry document)
{
    QPointer<LibraryListModel> self(this);
    QString relative;
    if (document->redactedFilePath) {
        relative = *document->redactedFilePath;
    } else {
        // Nothing redacted to send: the same question as the viewer's before the original goes.
        auto asking = m_ports.prompter->confirm(
            QStringLiteral("Send Original"),
            QStringLiteral("This will send the UNREDACTED original document, which may contain sensitive PII. "
                           "Continue?"),
            QStringLiteral("Cancel"), QStringLiteral("Send Anyway"));
        const bool yes = co_await std::move(asking);
        if (!yes || !self)
            co_return;
        relative = document->originalFilePath;
    }
    const QString path = m_library ? m_library->resolve(relative) : QString();
    if (!isFile(path)) {
        m_ports.snackBars->showSnackBar(QStringLiteral("File not found."), 4s, false);
        co_return;
    }
    const QRect anchor = anchorRect();
    std::unique_ptr<Sharer> sharer = m_ports.sharer ? m_ports.sharer() : nullptr;
    if (!sharer)
        throw std::runtime_error("Sharing is not available.");
    QPointer<LibraryService> library = m_library;
    auto sharing = sharer->share(QStringList{path}, anchor);
    co_await std::move(sharing);
    if (!library)
        co_return;
    auto marking = library->markShared(document->id);
    co_await std::move(marking);
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<> LibraryListModel::_deleteDocument(LibraryService::Entry document)
{
    try {
        auto deleting = deleteDocument(std::move(document));
        co_await std::move(deleting);
    } catch (...) {
        reportCaught();
    }
}

QCoro::Task<> LibraryListModel::deleteDocument(LibraryService::Entry document)
{
    // The workspace would later record its export into an entry that is gone.
    const auto blocked = [this, &document] {
        if (!m_library || m_library->activeDocumentId() != document->id)
            return false;
        showFloating(activeDeleteText);
        return true;
    };
    if (blocked())
        co_return;
    QPointer<LibraryListModel> self(this);
    auto asking = m_ports.prompter->confirm(
        QStringLiteral("Delete Document"),
        QStringLiteral("Delete \"%1\" and all associated files?\nThis cannot be undone.").arg(document->title),
        QStringLiteral("Cancel"), QStringLiteral("Delete"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self || blocked())
        co_return;
    QPointer<LibraryService> library = m_library;
    auto deleting = library->deleteDocument(document->id);
    co_await std::move(deleting);
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<> LibraryListModel::_clearAll()
{
    try {
        auto clearing = clearAll();
        co_await std::move(clearing);
    } catch (...) {
        reportCaught();
    }
}

QCoro::Task<> LibraryListModel::clearAll()
{
    const qsizetype count = documents().size();
    if (count == 0)
        co_return;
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
    if (!yes || !self || !m_library)
        co_return;
    QPointer<LibraryService> library = m_library;
    auto deleting = library->deleteAllDocuments();
    const int failed = co_await std::move(deleting);
    if (!self)
        co_return;
    Q_EMIT self->changed();
    if (failed > 0)
        self->showFloating(QStringLiteral("%1 file%2 could not be deleted.")
                               .arg(failed)
                               .arg(failed == 1 ? QString() : QStringLiteral("s")));
}

} // namespace quendral
