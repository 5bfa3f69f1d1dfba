#pragma once

#include "detection/redaction_store.h"
#include "services/page_rect.h"
#include "services/redaction.h"

#include <QList>
#include <QObject>

#include <memory>

namespace quendral {

class Haptics;

// One page as its canvas shows it: a view of the page's black-outs in the document's store
// (detected and drawn, and the document's undo and redo) plus the drawing gesture. It keeps no box
// of its own, so it paints exactly what export burns in. A plain model: changed() asks the
// painting widget to draw again.
class ManualRedactionCanvasState final : public QObject {
    Q_OBJECT

public:
    // A null `haptics` means none.
    ManualRedactionCanvasState(std::shared_ptr<RedactionStore> store, int pageIndex, Haptics *haptics = nullptr,
                               QObject *parent = nullptr);
    ~ManualRedactionCanvasState() override;

    int pageIndex() const { return m_pageIndex; }
    RedactionStore &store() const { return *m_store; }

    // The page's boxes as the store holds them.
    QList<Redaction> detected() const { return m_store->detected(m_pageIndex); }
    QList<Redaction> drawn() const { return m_store->drawn(m_pageIndex); }
    QList<Redaction> blackouts() const { return m_store->blackouts(m_pageIndex); }
    QList<Redaction> redactions() const { return m_store->redactions(m_pageIndex); }

    bool isDrawing() const { return m_isDrawing; }
    // The canvas offers no zoom.
    bool isZoomed() const { return false; }
    bool canUndo() const { return m_store->canUndo(); }
    bool canRedo() const { return m_store->canRedo(); }

    // The toolbar's actions.
    // Clear page: the drawn boxes go and every detected one is switched off, as one step.
    void clearPage();
    // The document's latest step taken back, or the one last taken back done again, whichever
    // page it changed. Returns what to tell the user when it changed pages other than this
    // one, as "Undid "Redact all PII": 240 black-outs on 40 pages"; else empty.
    QString undo();
    QString redo();
    // That text for an undo or redo that changed pages out of sight of `shownPage`.
    static QString travelText(bool undone, const RedactionStore::Travel &travel, int shownPage);
    void toggleDrawing();

    // The user's edits from the page (drawing, and the remove/restore popover); each is one
    // step of the document's history. Restore blacks a box out again, whether it was removed
    // or switched off.
    void addDrawnRect(const PageRect &rect);
    void remove(RedactionId id);
    void restore(RedactionId id);
    // The same for the page's detected box of a rectangle, or its drawn box at an index.
    void removeAiRect(const PageRect &rect) { remove(m_store->detectedId(m_pageIndex, rect)); }
    void restoreAiRect(const PageRect &rect) { restore(m_store->detectedId(m_pageIndex, rect)); }
    void removeDrawnRect(int index) { remove(drawnId(index)); }
    void restoreDrawnRect(int index) { restore(drawnId(index)); }

signals:
    void changed();
    void undoStackChanged();

private:
    RedactionId drawnId(int index) const;

    std::shared_ptr<RedactionStore> m_store;
    int m_pageIndex = 0;
    Haptics *m_haptics = nullptr;
    bool m_isDrawing = false;
};

} // namespace quendral
