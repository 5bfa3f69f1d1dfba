#include "workspace/canvas/manual_redaction_canvas_state.h"

#include "workspace/canvas/haptics.h"

namespace quendral {

ManualRedactionCanvasState::ManualRedactionCanvasState(std::shared_ptr<RedactionStore> store, int pageIndex,
                                                       Haptics *haptics, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_pageIndex(pageIndex), m_haptics(haptics ? haptics : &noHaptics())
{
    Q_ASSERT(m_store);
    connect(m_store.get(), &RedactionStore::changed, this, [this](int page) {
        if (page == m_pageIndex)
            emit changed();
    });
    connect(m_store.get(), &RedactionStore::historyChanged, this, [this](int page) {
        if (page == m_pageIndex)
            emit undoStackChanged();
    });
}

ManualRedactionCanvasState::~ManualRedactionCanvasState() = default;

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
    emit changed();
}

void ManualRedactionCanvasState::undo()
{
    if (!canUndo())
        return;
    m_haptics->lightImpact();
    m_store->undo(m_pageIndex);
}

void ManualRedactionCanvasState::redo()
{
    if (!canRedo())
        return;
    m_haptics->lightImpact();
    m_store->redo(m_pageIndex);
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
    return index >= 0 && index < boxes.size() ? boxes.at(index).id : 0;
}

} // namespace quendral
