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

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quendral {

// The black-outs of one open document, and the one record of what a page shows black and
// export burns in: the boxes the detection engine placed and the boxes the user drew, each a
// `Redaction` with an id of its own, and the document's history of steps for undo and redo.
// The engine writes it, each page's canvas shows and edits it, and export, the review and the
// log read it. A page lists its detected boxes in the order placed (each rectangle once), then
// its drawn ones in the order drawn. A rectangle with a non-finite coordinate is never
// recorded. Pages are counted from 0; everything runs on the UI thread.
//
// Every change of what a page burns in is one step: a drawn box, a removal or restoration,
// Clear page, and everything the engine changes between beginCommand and endCommand (a chat
// command, over every page it touched). A page's undo takes back the latest step that touched
// the page, whole, on every page it touched; its redo does again the latest one it took back.
// A new step drops the steps taken back that share a page with it.
class RedactionStore final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // --- The engine's boxes ---

    // What the engine changes between these two is one step (a running command); outside them
    // each change of the engine is a step of its own. They nest.
    void beginCommand();
    void endCommand();
    // beginCommand for as long as it lives, also when a coroutine holding it is destroyed; it
    // holds the store, whose step so ends even after a new document replaced it.
    class CommandStep {
    public:
        explicit CommandStep(std::shared_ptr<RedactionStore> store) : m_store(std::move(store)) { m_store->beginCommand(); }
        ~CommandStep() { m_store->endCommand(); }
        CommandStep(const CommandStep &) = delete;
        CommandStep &operator=(const CommandStep &) = delete;

    private:
        std::shared_ptr<RedactionStore> m_store;
    };

    // Places what a pass found (rect, text, category, angle of each): a rectangle new to the
    // page is added active and tagged "auto"; one switched off comes back unless the user
    // removed it; one untagged (since forgetTags) takes the category. Returns how many were
    // added or came back.
    int place(int page, const QList<Redaction> &found);
    // Switches a detected box on or off; returns whether it changed.
    bool setOn(RedactionId id, bool on);
    // Whether it is switched on, removed or not.
    bool isOn(RedactionId id) const;
    // The turn of a detected box, as its OCR word or line was read again. Not a step: it is
    // how the page was read, not a change of what is hidden.
    void turn(int page, const PageRect &rect, double angle);

    // The start of "Redact all PII": the user's removals of detected boxes and the cleared
    // pages are forgotten, so what they took away comes back; switched-off boxes stay off.
    void beginRun();
    // Forgets the detected boxes' tags.
    void forgetTags();

    // --- The user's edits, each one step ---

    // Returns the new box's id, 0 when the rectangle is refused.
    RedactionId draw(int page, const PageRect &rect);
    // Takes a box away from what the page burns in, or blacks it out again (a removed box,
    // and a detected one switched off by a reveal or Clear page).
    void remove(RedactionId id);
    void restore(RedactionId id);
    bool canUndo(int page) const;
    bool canRedo(int page) const;
    void undo(int page);
    void redo(int page);
    // Clear page: the drawn boxes go, every detected box is switched off and the page is
    // marked cleared.
    void clearPage(int page);

    // --- Reads ---

    // Every box of the page, detected then drawn.
    QList<Redaction> redactions(int page) const;
    QList<Redaction> detected(int page) const;
    QList<Redaction> drawn(int page) const;
    // What the page paints black and export burns in: its active boxes, in that order.
    QList<Redaction> blackouts(int page) const;
    // The box of that id, wherever it is; none once it is gone.
    std::optional<Redaction> find(RedactionId id) const;
    // The page's detected box of the rectangle; 0 when none.
    RedactionId detectedId(int page, const PageRect &rect) const;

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
    // A page's boxes changed; what its undo or redo would do changed.
    void changed(int page);
    void historyChanged(int page);

private:
    struct Box {
        Redaction value; // its state is worked out from the two flags below
        bool on = true;
        bool removed = false;
    };
    // What a step may change of a box that stays.
    struct Marks {
        bool on = true;
        bool removed = false;
        QString category;
        QString source;
        bool operator==(const Marks &) const = default;
    };
    struct Change {
        enum class Kind { add, drop, edit, clearedMark };
        Kind kind = Kind::edit;
        int page = 0;
        bool detected = false;
        Box box; // add, drop: the box as it came or went
        qsizetype at = 0; // add, drop: its place in its list
        Marks before; // edit; for clearedMark, `on` is whether the page was marked
        Marks after;
    };
    struct Step {
        // A command over a whole document records tens of thousands; a deque grows by blocks
        // and never moves what it holds, so no append stops for a copy of them all.
        std::deque<Change> changes;
        QHash<RedactionId, qsizetype> editAt; // while recorded
        QSet<int> pages; // once recorded
        bool touches(int page) const { return pages.contains(page); }
    };
    struct PageBoxes {
        QList<Box> detected;
        QHash<PageRect, qsizetype> detectedAt;
        QList<Box> drawn;
    };
    // Where a box is: its page, and whether among the detected ones.
    struct Place {
        int page = 0;
        bool detected = false;
    };

    static Redaction _read(const Box &box);
    static Marks _marks(const Box &box);
    static void _setMarks(Box &box, const Marks &marks, const Marks &unless);
    Box *_box(RedactionId id);
    const Box *_box(RedactionId id) const;
    Box *_detectedBox(int page, const PageRect &rect);
    const Box *_detectedBox(int page, const PageRect &rect) const;
    QList<Box> &_list(const Place &place);
    void _reindex(int page);

    // Every change goes through these, into the step being recorded.
    void _add(int page, bool detected, const Box &box);
    void _drop(RedactionId id);
    void _edit(RedactionId id, const std::function<void(Box &)> &edit);
    void _markCleared(int page, bool cleared);
    void _recordOne(const std::function<void()> &edit);
    void _recordEngine(const std::function<void()> &edit);
    void _push(Step step);
    void _flushChanged();
    void _travel(int page, bool backwards);
    void _apply(const Change &change, bool backwards);

    QList<Redaction> _readAll(int page, const std::function<bool(const Box &)> &keep) const;

    QMap<int, PageBoxes> m_pages;
    QHash<RedactionId, Place> m_places;
    QSet<int> m_clearedPages;
    RedactionId m_nextId = 1;

    QList<Step> m_undo;
    QList<Step> m_redo;
    // Where changes go while they are recorded; the running command's step between its
    // beginCommand and endCommand.
    Step *m_recording = nullptr;
    Step m_command;
    int m_commandDepth = 0;
    QSet<int> m_changedPages;
};

} // namespace quendral
