#pragma once

#include "detection/rect_key.h"
#include "services/page_rect.h"
#include "services/redaction.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quendral {

// The black-outs of one open document, and the one record of what a page shows black and
// export burns in: the boxes the detection engine placed and the boxes the user drew, each a
// `Redaction`, with each page's history of the user's edits for undo and redo. The engine
// writes it, each page's canvas shows and edits it, and export, the review and the log read
// it. A page lists its detected boxes in the order placed (each rectangle once), then its
// drawn ones in the order drawn. A rectangle with a non-finite coordinate is never recorded.
// Pages are counted from 0; everything runs on the UI thread.
class RedactionStore final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // --- The engine's boxes ---

    // Places what a pass found (rect, text, category, angle of each): a rectangle new to the
    // page is added active and tagged "auto"; one switched off comes back unless the user
    // removed it; one untagged (since forgetTags) takes the category. Returns how many were
    // added or came back.
    int place(int page, const QList<Redaction> &found);
    // Switches the page's detected box at `index` (in placing order) on or off; returns
    // whether it changed.
    bool setOn(int page, qsizetype index, bool on);
    // Whether it is switched on, removed or not.
    bool isOn(int page, qsizetype index) const;
    // The turn of a detected box, as its OCR word or line was read again.
    void turn(int page, const PageRect &rect, double angle);

    // The start of "Redact all PII": the user's removals of detected boxes and the cleared
    // pages are forgotten, so what they took away comes back; switched-off boxes stay off.
    void beginRun();
    // Forgets the detected boxes' tags.
    void forgetTags();

    // --- The user's edits, each one step of the page's history ---

    void draw(int page, const PageRect &rect);
    void removeDetected(int page, const PageRect &rect);
    void restoreDetected(int page, const PageRect &rect);
    // A drawn box by its place among the page's drawn boxes.
    void removeDrawn(int page, qsizetype index);
    void restoreDrawn(int page, qsizetype index);
    bool canUndo(int page) const;
    bool canRedo(int page) const;
    void undo(int page);
    void redo(int page);
    // Clear page: the drawn boxes go with their steps of the history, every detected box is
    // switched off and the page is marked cleared. Not itself a step.
    void clearPage(int page);

    // --- Reads ---

    // Every box of the page, detected then drawn.
    QList<Redaction> redactions(int page) const;
    QList<Redaction> detected(int page) const;
    QList<Redaction> drawn(int page) const;
    // What the page paints black and export burns in: its active boxes, in that order.
    QList<Redaction> blackouts(int page) const;

    // Whether a detected box of the rectangle is on the page and switched on.
    bool isPlaced(int page, const PageRect &rect) const;
    bool isRemoved(int page, const PageRect &rect) const;
    std::optional<QString> category(int page, const PageRect &rect) const;
    const QSet<int> &clearedPages() const { return m_clearedPages; }
    // How many of the page's switched-on detected boxes the user removed.
    int removedCount(int page) const;
    // The pages that hold a detected box, in page order.
    QList<int> pagesWithRects() const;
    // The detected boxes that show black, on one page or on every page.
    QSet<PageRect> blackRects(int page) const;
    QSet<RectKey> blackKeys() const;
    // What the user took away of the detected boxes: removed, or of a cleared page tagged and
    // no longer black.
    QSet<RectKey> takenAwayKeys() const;

signals:
    // A page's boxes changed; its history changed.
    void changed(int page);
    void historyChanged(int page);

private:
    struct Box {
        Redaction value; // its state is worked out from the two flags below
        bool on = true;
        bool removed = false;
        quint64 id = 0;
    };
    struct Step {
        enum class Kind { draw, removeDetected, restoreDetected, removeDrawn, restoreDrawn };
        Kind kind;
        PageRect rect;
        quint64 id = 0; // the drawn box it names
    };
    struct PageBoxes {
        QList<Box> detected;
        QHash<PageRect, qsizetype> detectedAt;
        QList<Box> drawn;
        QList<Step> undo;
        QList<Step> redo;
    };

    static Redaction _read(const Box &box);
    Box *_detectedBox(int page, const PageRect &rect);
    const Box *_detectedBox(int page, const PageRect &rect) const;
    qsizetype _drawnIndex(const PageBoxes &boxes, quint64 id) const;
    void _push(int page, const Step &step);
    void _travel(int page, bool backwards);
    void _apply(int page, const Step &step, bool backwards);
    QList<Redaction> _readAll(int page, const std::function<bool(const Box &)> &keep) const;

    QMap<int, PageBoxes> m_pages;
    QSet<int> m_clearedPages;
    quint64 m_nextId = 1;
};

} // namespace quendral
