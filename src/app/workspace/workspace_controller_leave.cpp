// What the open document's review holds that no export does, and the questions before it is lost.
#include "workspace/workspace_controller.h"

#include "workspace/page_doubts.h"
#include "workspace/workspace_ports.h"

#include <algorithm>

namespace quendral {

namespace {

// A document without black-outs holds nothing to lose, whatever its page count.
QList<QList<PageRect>> withoutEmptyWork(QList<QList<PageRect>> work)
{
    // The result is compared with m_exportedWork, which starts as an empty list. Three pages
    // without black-outs would give three empty lists, unequal to it, and leaving would ask for
    // nothing.
    const bool any = std::any_of(work.cbegin(), work.cend(), [](const QList<PageRect> &rects) { return !rects.isEmpty(); });
    return any ? work : QList<QList<PageRect>>();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A long document's pages by a few of them and how many more: "pages 1, 2, 3 and 34 more".
QString fewPagesNamed(const QList<int> &pages)
{
    constexpr qsizetype named = 3;
    // Four pages are still named in full, so the text never ends in "and 1 more"; five give three
    // names and "and 2 more".
    if (pages.size() <= named + 1)
        return pagesNamed(pages);
    return pagesNamed(pages.first(named)) + QStringLiteral(" and %1 more").arg(pages.size() - named);
}

} // namespace

void WorkspaceController::setLastExportPath(QString path, const QList<int> &pages)
{
    // A page the export left out keeps its black-outs unexported, so leaving still asks.
    QList<QList<PageRect>> work = _shownWork();
    // Left-out pages are emptied, not removed, because a position in the list is its page index.
    // With three pages and an export of 0 and 2, entry 1 stays as an empty list.
    for (int page = 0; page < work.size(); ++page) {
        if (!pages.contains(page))
            work[page].clear();
    }
    // Clearing may have emptied the last page that held black-outs, so the list is reduced again
    // to the form _shownWork() returns.
    m_exportedWork = withoutEmptyWork(std::move(work));
    m_exportedPages = pages;
    m_lastExportPath = std::move(path);
    update();
}

// The canvases only give the page count; the rectangles come from the engine. Once one page has a
// black-out, pages without any keep an empty entry.
QList<QList<PageRect>> WorkspaceController::_shownWork() const
{
    QList<QList<PageRect>> work;
    for (int page = 0; page < m_canvases.size(); ++page) {
        QList<PageRect> shown;
        for (const Redaction &box : m_bridge->getExportRects(page))
            shown.append(box.rect);
        work.append(shown);
    }
    return withoutEmptyWork(std::move(work));
}

// Removing black-outs after an export counts as a difference too, not only adding them.
bool WorkspaceController::hasUnexportedWork() const
{
    return _shownWork() != m_exportedWork;
}

QString WorkspaceController::_unexportedText() const
{
    if (!m_lastExportPath)
        return QStringLiteral("The black-outs on this document have not been exported.");
    const QList<QList<PageRect>> shown = _shownWork();
    QList<int> leftOut;
    QList<int> changed;
    for (int page = 0; page < m_canvases.size(); ++page) {
        // value() gives an empty list past the end, which happens when no page has a black-out and
        // the whole list was reduced to nothing.
        const QList<PageRect> now = shown.value(page);
        if (!m_exportedPages.contains(page)) {
            if (!now.isEmpty())
                leftOut.append(page + 1);
        } else if (now != m_exportedWork.value(page)) {
            changed.append(page + 1);
        }
    }
    QStringList parts;
    if (!leftOut.isEmpty())
        parts << QStringLiteral("those on %1 have not").arg(fewPagesNamed(leftOut));
    if (!changed.isEmpty())
        parts << QStringLiteral("those on %1 changed after the export").arg(fewPagesNamed(changed));
    return QStringLiteral("Only some of the black-outs on this document have been exported: %1.")
        .arg(parts.join(QStringLiteral(", and ")));
}

QCoro::Task<bool> WorkspaceController::_askToDiscard(QString loss)
{
    if (!hasUnexportedWork() || !m_ports.prompter)
        co_return true;
    // Both are taken before the wait: the controller may be destroyed, or the document reset,
    // while the question is open.
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    const bool discard = co_await m_ports.prompter->confirm(QStringLiteral("Discard Review?"),
                                                            _unexportedText() + QLatin1Char(' ') + loss,
                                                            QStringLiteral("Keep Working"), QStringLiteral("Discard"));
    // A "Discard" given for a document that has since been reset counts as false, so it cannot
    // close its successor.
    co_return discard && alive(self, generation);
}

QCoro::Task<bool> WorkspaceController::_mayDiscardWork(std::optional<QString> replacement)
{
    return _askToDiscard(replacement ? QStringLiteral("They are lost when %1 opens in its place.")
                                           .arg(quoted(fileNameOfPath(*replacement)))
                                     : QStringLiteral("They are lost when the document closes."));
}

QCoro::Task<> WorkspaceController::_leaveDocument()
{
    QPointer<WorkspaceController> self(this);
    QCoro::Task<bool> asking = _mayDiscardWork(std::nullopt);
    if (co_await std::move(asking) && self)
        _closeDocument();
}

bool WorkspaceController::_mayQuit()
{
    // Without a prompter nobody can be asked, so the window may close.
    if (!hasUnexportedWork() || !m_ports.prompter)
        return true;
    // A second close while the question is open waits for its answer.
    if (!m_askingToQuit)
        _askBeforeQuit();
    return false;
}

QCoro::Task<> WorkspaceController::_askBeforeQuit()
{
    QPointer<WorkspaceController> self(this);
    m_askingToQuit = true;
    QCoro::Task<bool> asking = _askToDiscard(QStringLiteral("They are lost when Quendral AI closes."));
    const bool discard = co_await std::move(asking);
    if (!self)
        co_return;
    // Cleared on either answer, so after "Keep Working" the next attempt to close asks again.
    m_askingToQuit = false;
    if (!discard)
        co_return;
    // The document goes first: the hook closes the window again, and _mayQuit() would repeat the
    // question while the work was still there.
    _closeDocument();
    if (closeWindowHook)
        closeWindowHook();
}

} // namespace quendral
