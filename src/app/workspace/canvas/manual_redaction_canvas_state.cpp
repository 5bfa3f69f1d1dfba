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

void ManualRedactionCanvasState::removeAiRect(const PageRect &rect)
{
    m_store->removeDetected(m_pageIndex, rect);
}

void ManualRedactionCanvasState::restoreAiRect(const PageRect &rect)
{
    m_store->restoreDetected(m_pageIndex, rect);
}

void ManualRedactionCanvasState::removeDrawnRect(int index)
{
    m_store->removeDrawn(m_pageIndex, index);
}

void ManualRedactionCanvasState::restoreDrawnRect(int index)
{
    m_store->restoreDrawn(m_pageIndex, index);
}

} // namespace quendral
