/*
 * Turns the canvas's actions on one page into calls on the shared store and passes the store's
 * signals back as changed() and undoStackChanged(). An edit does not repaint by itself: it goes to
 * the store, whose changed signal comes back through the constructor's connection. Undo and redo
 * act on the whole document, so their results are worded here for pages the user is not looking
 * at.
 */
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include "workspace/canvas/haptics.h"

#include <QStringList>

namespace quendral {

ManualRedactionCanvasState::ManualRedactionCanvasState(std::shared_ptr<RedactionStore> store, int pageIndex,
                                                       Haptics *haptics, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_pageIndex(pageIndex), m_haptics(haptics ? haptics : &noHaptics())
{
    Q_ASSERT(m_store);
    // The store reports changes for all pages; the filter keeps edits elsewhere from repainting
    // this one.
    connect(m_store.get(), &RedactionStore::changed, this, [this](int page) {
        if (page == m_pageIndex)
            emit changed();
    });
    connect(m_store.get(), &RedactionStore::historyChanged, this, &ManualRedactionCanvasState::undoStackChanged);
}

ManualRedactionCanvasState::~ManualRedactionCanvasState() = default;

// The haptics come first because they depend on which boxes exist before the store clears them.
void ManualRedactionCanvasState::clearPage()
{
    if (!drawn().isEmpty())
        m_haptics->mediumImpact();
    if (!detected().isEmpty())
        m_haptics->mediumImpact();
    m_store->clearPage(m_pageIndex);
}

void ManualRedactionCanvasState::toggleDrawing()
{
    m_haptics->lightImpact();
    m_isDrawing = !m_isDrawing;
    // The drawing flag is not in the store, so no store signal would announce this change.
    emit changed();
}

QString ManualRedactionCanvasState::undo()
{
    // Checked before the haptic, so a press with nothing to undo gives no feedback.
    if (!canUndo())
        return {};
    m_haptics->lightImpact();
    const std::optional<RedactionStore::Travel> travel = m_store->undo();
    return travel ? travelText(true, *travel, m_pageIndex) : QString();
}

QString ManualRedactionCanvasState::redo()
{
    if (!canRedo())
        return {};
    m_haptics->lightImpact();
    const std::optional<RedactionStore::Travel> travel = m_store->redo();
    return travel ? travelText(false, *travel, m_pageIndex) : QString();
}

namespace {

QString stepName(const RedactionStore::Travel &travel)
{
    using What = RedactionStore::Travel::What;
    switch (travel.what) {
    case What::draw:
        return QStringLiteral("a drawn box");
    case What::removal:
        return QStringLiteral("a removal");
    case What::restoration:
        return QStringLiteral("a restore");
    case What::clearPage:
        return QStringLiteral("\"Clear page\"");
    case What::command:
        break;
    }
    // A command is named by its own label in quotes, or as a detection when it has none.
    return travel.label.isEmpty() ? QStringLiteral("a detection") : u'"' + travel.label + u'"';
}

// "page 5", "pages 2 and 7", "pages 1, 2 and 9", "40 pages" (counted from 0 here).
QString whereText(const QList<int> &pages)
{
    // Needs at least one page, since takeLast() below must not run on an empty list. Pages {1, 6}
    // become "2" and "7"; "7" is taken off and the result is "pages 2 and 7".
    if (pages.size() == 1)
        return QStringLiteral("page ") + QString::number(pages.first() + 1);
    if (pages.size() > 3)
        return QString::number(pages.size()) + QStringLiteral(" pages");
    QStringList numbers;
    for (int page : pages)
        numbers.append(QString::number(page + 1));
    const QString last = numbers.takeLast();
    return QStringLiteral("pages ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString ManualRedactionCanvasState::travelText(bool undone, const RedactionStore::Travel &travel, int shownPage)
{
    // Empty when the step touched nothing or just the shown page, where the user sees the result.
    // A step on the shown page and another one still gets a text.
    if (travel.pages.isEmpty() || travel.pages == QList<int>{shownPage})
        return {};
    const QString verb = undone ? QStringLiteral("Undid ") : QStringLiteral("Redid ");
    // Without black-outs to count, the text names the changed pages; otherwise it names
    // blackPages, the list that goes with the count.
    if (travel.blackouts == 0)
        return verb + stepName(travel) + QStringLiteral(" on ") + whereText(travel.pages);
    return verb + stepName(travel) + QStringLiteral(": ") + QString::number(travel.blackouts) + QStringLiteral(" black-out")
           + (travel.blackouts == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" on ") + whereText(travel.blackPages);
}

void ManualRedactionCanvasState::addDrawnRect(const PageRect &rect)
{
    m_store->draw(m_pageIndex, rect);
}

void ManualRedactionCanvasState::remove(RedactionId id)
{
    m_store->remove(id);
}

void ManualRedactionCanvasState::restore(RedactionId id)
{
    m_store->restore(id);
}

RedactionId ManualRedactionCanvasState::drawnId(int index) const
{
    const QList<Redaction> boxes = drawn();
    // An index outside the current list gives 0, which remove() and restore() pass on to the
    // store.
    return index >= 0 && index < boxes.size() ? boxes.at(index).id : 0;
}

} // namespace quendral
