#pragma once

#include "detection/redaction_canvas.h"
#include "detection/redaction_store.h"
#include "services/page_rect.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quendral {

class Haptics;

// The black-outs of one page: rectangles the user drew (removable, restorable, with undo and
// redo) and rectangles the detection engine placed (with labels, categories, angles and enabled
// flags). What the page paints black and whether the user removed a detected rectangle live in
// the document's store, which the canvas writes and asks, so it cannot paint what export would
// not burn in; until it is bound to one it shows its own flags and nothing counts as removed.
// A plain model: changed() asks the painting widget to draw again.
class ManualRedactionCanvasState final : public RedactionCanvas {
    Q_OBJECT

public:

    // `handOver` holds the rectangles the engine kept pending for this page; they arrive
    // enabled and without a category. A null `haptics` means none.
    explicit ManualRedactionCanvasState(int pageIndex, const PendingRects &handOver = {}, Haptics *haptics = nullptr,
                                        QObject *parent = nullptr);
    ~ManualRedactionCanvasState() override;

    int pageIndex() const { return m_pageIndex; }
    // A later hand-over, as a rebuilt page element brings it: a list longer than the one held
    // replaces the detected rectangles (enabled, categories forgotten); a shorter or equal one
    // changes nothing. Returns whether it replaced them.
    bool adoptHandOver(const PendingRects &handOver);

    const QList<PageRect> &drawnRects() const { return m_drawnRects; }
    // The detected rectangles in the order placed, each with its label (`text`), category and
    // angle; `state` is active while enabled and cleared while switched off.
    const QList<Redaction> &aiRedactions() const { return m_ai; }
    QList<PageRect> aiRects() const;
    QStringList aiLabels() const;
    QStringList aiCategories() const;
    QList<double> aiAngles() const;
    // Switched on and, once bound, listed in the store.
    bool isAiEnabledAt(int index) const;
    // The removal question for a detected rectangle by index; false past the end.
    bool isAiRemovedAt(int index) const;
    bool isDrawnRemovedAt(int index) const { return _removedDrawnIndexes.contains(index); }
    bool isDrawing() const { return m_isDrawing; }
    // The canvas offers no zoom.
    bool isZoomed() const { return false; }
    bool canUndo() const { return !_undoStack.isEmpty(); }
    bool canRedo() const { return !_redoStack.isEmpty(); }

    // RedactionCanvas
    int addAdHocRects(const QList<PageRect> &rects, const QStringList &labels, const QList<double> &angles,
                      const QString &source) override;
    int toggleRectsByText(const QString &text, bool enabled, QSet<QString> &changedLabels) override;
    int toggleRectsByPattern(const QRegularExpression &pattern, bool enabled, QSet<QString> &changedLabels) override;
    int toggleRectsByLabelAdjacency(const QString &labelText, bool enabled, QSet<QString> &changedLabels) override;
    QList<PageRect> activeAiRects() const override;
    QList<PageRect> activeManualRects() const override;
    QList<double> activeAiAngles() const override;
    bool isAiRectEnabled(const PageRect &rect) const override;
    void attachStore(std::shared_ptr<RedactionStore> store, int page) override;

    // The toolbar's actions.
    void clearAll();
    void disableAllAiRects();
    void undo();
    void redo();
    void toggleDrawing();

    // The user's edits from the page (drawing, and the remove/restore popover); each is one
    // entry of the undo history.
    void addDrawnRect(const PageRect &rect);
    void removeAiRect(const PageRect &rect);
    void restoreAiRect(const PageRect &rect);
    void removeDrawnRect(int index);
    void restoreDrawnRect(int index);

signals:
    void changed();
    void undoStackChanged();

private:
    enum class UndoType { drawManual, removeAi, removeManual, restoreAi, restoreManual };
    struct UndoAction {
        UndoType type;
        PageRect rect;
        std::optional<int> index;
    };

    using LabelMatch = std::function<bool(const QString &label)>;

    void _initAiRects(const PendingRects &handOver);
    int _toggleWhere(const LabelMatch &matches, bool enabled, QSet<QString> &changedLabels);
    bool _setAiEnabled(int index, bool enabled);
    void _pushUndo(const UndoAction &entry);
    void _applyAction(const UndoAction &entry, bool backwards);
    // Records a switch in the store, when the canvas is bound to one.
    void _record(const Redaction &redaction, bool enabled);
    void _reportAiRemoved(const PageRect &rect);
    void _reportAiRestored(const PageRect &rect);
    void _checkInvariants() const;

    int m_pageIndex = 0;
    Haptics *m_haptics = nullptr;
    // Weak: a store outlived by its canvas belongs to a closed document.
    std::weak_ptr<RedactionStore> m_store;
    int m_storePage = 0;

    QList<PageRect> m_drawnRects;
    QSet<int> _removedDrawnIndexes;
    QList<UndoAction> _undoStack;
    QList<UndoAction> _redoStack;

    QList<Redaction> m_ai;

    bool m_isDrawing = false;
};

} // namespace quendral
