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
// command, over every page it touched). The history is one line for the whole document,
// whichever page is shown: undo takes back the latest step, whole, redo does again the step
// last taken back, and a new step drops every step taken back. So a step is only ever done
// or undone over exactly the state it was recorded on.
class RedactionStore final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // What an undo or redo did, for the window to say when it reached pages out of sight.
    struct Travel {
        enum class What { command, draw, removal, restoration, clearPage };
        What what = What::command;
        QString label; // a command's name, as "Redact all PII"
        QList<int> pages; // every page it changed, ascending
        QList<int> blackPages; // those where a black-out came or went, ascending
        int blackouts = 0; // how many black-outs came or went
    };

    // --- The engine's boxes ---

    // What the engine changes between these two is one step (a running command), named by the
    // outermost label; outside them each change of the engine is a step of its own. They nest.
    // While a command runs nothing is undone or redone: its step is not recorded yet.
    void beginCommand(const QString &label = {});
    void endCommand();
    // beginCommand for as long as it lives, also when a coroutine holding it is destroyed; it
    // holds the store, whose step so ends even after a new document replaced it.
    class CommandStep {
    public:
        CommandStep(std::shared_ptr<RedactionStore> store, const QString &label) : m_store(std::move(store))
        {
            m_store->beginCommand(label);
        }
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
    bool canUndo() const;
    bool canRedo() const;
    // None when there was nothing to take back or do again.
    std::optional<Travel> undo();
    std::optional<Travel> redo();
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
    // How many of the page's boxes no longer show black by the user's doing: removed from
    // its menu, or switched off by a reveal, a switch or Clear page.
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
    // A page's boxes changed; what undo or redo would do changed.
    void changed(int page);
    void historyChanged();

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
        Travel travel; // once recorded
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
    void _recordOne(Travel::What what, const std::function<void()> &edit);
    void _recordEngine(const std::function<void()> &edit);
    void _push(Step step);
    static void _summarise(Step &step);
    void _flushChanged();
    std::optional<Travel> _travel(bool backwards);
    void _apply(Change &change, bool backwards);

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
    QString m_commandLabel;
    int m_commandDepth = 0;
    QSet<int> m_changedPages;
};

} // namespace quendral
