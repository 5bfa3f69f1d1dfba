/*
 * Carries out the Share and Delete actions on a library entry, as coroutines that ask, act and
 * report through the ports in their Context. After a dialog they test owner before touching those
 * ports again, because the model that asked may be gone. A refusal or a missing file ends in
 * false; unexpected exceptions pass to the caller, which can wrap the action in reported.
 */
#include "shell/library/library_actions.h"

#include "shell/guarded_zone.h"

#include "services/log_categories.h"
#include "shell/library/library_texts.h"
#include "workspace/export/sharer.h"

#include <QFileInfo>

namespace quendral::library_actions {

using namespace std::chrono_literals;

// Call it only inside a catch block: elsewhere std::current_exception gives null and there is
// nothing to describe.
void reportCaught()
{
    _reportFatalError(describeException(std::current_exception()));
}

QCoro::Task<> reported(QCoro::Task<> action)
{
    try {
        co_await std::move(action);
    } catch (...) {
        reportCaught();
    }
}

bool isFile(const QString &path)
{
    // False for a folder too, and for the empty path that share uses when the library is gone.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QRect anchorOr(const std::function<QRect()> &anchor)
{
    const QRect fallback(QPoint(100, 100), QSize(200, 200));
    // Tested before the call, since calling an empty std::function throws. A rect without width or
    // height counts as none, so both cases give the 200 by 200 square at (100, 100).
    if (!anchor)
        return fallback;
    const QRect rect = anchor();
    return rect.isEmpty() ? fallback : rect;
}

QCoro::Task<bool> share(Context context, LibraryService::Entry entry, bool original, SharerFactory sharer,
                        std::function<QRect()> anchor)
{
    QString relative;
    if (original) {
        auto asking = context.prompter->confirm(
            QStringLiteral("Send Original"),
            QStringLiteral("This will send the UNREDACTED original document, which may contain sensitive PII. "
                           "Continue?"),
            QStringLiteral("Cancel"), QStringLiteral("Send Anyway"));
        const bool yes = co_await std::move(asking);
        if (!yes || !context.owner)
            co_return false;
        relative = entry->originalFilePath;
    } else {
        // The caller must make sure that a redacted file exists before asking for it; the optional
        // is read without a test.
        relative = *entry->redactedFilePath;
    }
    QPointer<LibraryService> library = context.library;
    const QString path = library ? library->resolve(relative) : QString();
    if (!isFile(path)) {
        context.snackBars->showSnackBar(QStringLiteral("File not found."), 4s, false);
        co_return false;
    }
    const QRect rect = anchor();
    // Held by this action, not the model: the hand-over may outlive the viewer.
    std::unique_ptr<Sharer> handOver = sharer ? sharer() : nullptr;
    // Nowhere to hand the file is no failure of the library: say where the file is.
    bool handed = false;
    if (handOver) {
        try {
            auto sharing = handOver->share(QStringList{path}, rect);
            co_await std::move(sharing);
            // Reached only when the hand-over ended without throwing. SharingUnavailable leads to
            // the message below; any other exception leaves this function.
            handed = true;
        } catch (const SharingUnavailable &error) {
            qCWarning(lcLibrary).noquote() << "Share:" << error.what();
        }
    }
    if (!handed) {
        // Tested again, because the viewer may have closed during the hand-over and its snack bars
        // with it.
        if (context.owner)
            context.snackBars->showSnackBar(library_texts::shareUnavailable(path), 6s, false);
        co_return false;
    }
    if (!library)
        co_return false;
    // Needs the library but not the owner: a file handed over is recorded as sent even if the
    // viewer has closed meanwhile.
    auto marking = library->markShared(entry->id);
    co_await std::move(marking);
    co_return true;
}

QCoro::Task<bool> remove(Context context, LibraryService::Entry entry)
{
    // The workspace would later record its export into an entry that is gone.
    const auto blocked = [&context, &entry] {
        if (!context.library || context.library->activeDocumentId() != entry->id)
            return false;
        context.snackBars->clearSnackBars();
        context.snackBars->showSnackBar(activeDeleteText, 4s, true);
        return true;
    };
    if (blocked())
        co_return false;
    auto asking = context.prompter->confirm(
        QStringLiteral("Delete Document"),
        QStringLiteral("Delete \"%1\" and all associated files?\nThis cannot be undone.").arg(entry->title),
        QStringLiteral("Cancel"), QStringLiteral("Delete"));
    const bool yes = co_await std::move(asking);
    // The entry may have been opened in the Scanner tab while the question stood, so the block is
    // tested a second time. owner comes first, as blocked shows its message through the ports.
    if (!yes || !context.owner || blocked())
        co_return false;
    QPointer<LibraryService> library = context.library;
    auto deleting = library->deleteDocument(entry->id);
    co_await std::move(deleting);
    co_return true;
}

} // namespace quendral::library_actions
