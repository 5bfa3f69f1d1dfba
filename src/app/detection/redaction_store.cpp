/*
 * Keeps the black-out boxes of a document's pages and records changes to them as steps. Each page
 * has one list for detected boxes and one for drawn ones; m_places leads from an id to its list,
 * and detectedAt from a rectangle to its index among the detected. Edits run inside _recordOne or
 * _recordEngine, because _add, _drop, _edit and _markCleared write their changes to m_recording.
 * The reading methods work out a box's state from its `on` and `removed` flags.
 */
#include "detection/redaction_store.h"

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

const QString kAuto = QStringLiteral("auto");
const QString kManual = QStringLiteral("manual");

} // namespace

Redaction RedactionStore::_read(const Box &box)
{
    Redaction r = box.value;
    // Removal outranks `on`, so a removed box reads as removed even while it is on. The state is
    // worked out at each read, so edits need only set the flags.
    r.state = box.removed ? RedactionState::removed : box.on ? RedactionState::active : RedactionState::cleared;
    return r;
}

// The part of a box that _edit compares and records. A field left out of here, such as the angle,
// can change without making a change entry.
RedactionStore::Marks RedactionStore::_marks(const Box &box)
{
    return Marks{box.on, box.removed, box.value.category, box.value.source};
}

// The pointer leads into a list, so it holds only until that list gains or loses a box.
RedactionStore::Box *RedactionStore::_box(RedactionId id)
{
    const auto place = m_places.constFind(id);
    if (place == m_places.cend())
        return nullptr;
    QList<Box> &list = _list(*place);
    const auto it = std::find_if(list.begin(), list.end(), [id](const Box &b) { return b.value.id == id; });
    return it == list.end() ? nullptr : &*it;
}

const RedactionStore::Box *RedactionStore::_box(RedactionId id) const
{
    // The cast is sound because the lookup alters no box, and _add creates a page's entry before
    // it stores a place that leads there.
    return const_cast<RedactionStore *>(this)->_box(id);
}

QList<RedactionStore::Box> &RedactionStore::_list(const Place &place)
{
    // Creates the page's entry when there is none, which _add relies on for a page's first box.
    PageBoxes &boxes = m_pages[place.page];
    return place.detected ? boxes.detected : boxes.drawn;
}

RedactionStore::Box *RedactionStore::_detectedBox(int page, const PageRect &rect)
{
    // Uses find rather than [], so asking about an unknown page does not create it.
    const auto it = m_pages.find(page);
    if (it == m_pages.end())
        return nullptr;
    const auto at = it->detectedAt.constFind(rect);
    return at == it->detectedAt.cend() ? nullptr : &it->detected[*at];
}

const RedactionStore::Box *RedactionStore::_detectedBox(int page, const PageRect &rect) const
{
    const auto it = m_pages.constFind(page);
    if (it == m_pages.cend())
        return nullptr;
    const auto at = it->detectedAt.constFind(rect);
    return at == it->detectedAt.cend() ? nullptr : &it->detected.at(*at);
}

// Needed after a removal, which shifts the later boxes: dropping index 1 of 4 moves 2 and 3 to 1
// and 2.
void RedactionStore::_reindex(int page)
{
    PageBoxes &boxes = m_pages[page];
    boxes.detectedAt.clear();
    for (qsizetype i = 0; i < boxes.detected.size(); ++i)
        boxes.detectedAt.insert(boxes.detected[i].value.rect, i);
}

// --- Recording ---

void RedactionStore::_add(int page, bool detected, const Box &box)
{
    QList<Box> &list = _list(Place{page, detected});
    // The size before the append is the index the new box will get.
    Change change{Change::Kind::add, page, detected, box, list.size(), {}, {}};
    list.append(box);
    // _list has already made the page's entry, so this lookup adds nothing and `list` stays valid.
    if (detected)
        m_pages[page].detectedAt.insert(box.value.rect, list.size() - 1);
    m_places.insert(box.value.id, Place{page, detected});
    m_recording->changes.push_back(std::move(change));
    m_changedPages.insert(page);
}

void RedactionStore::_drop(RedactionId id)
{
    const auto place = m_places.constFind(id);
    if (place == m_places.cend())
        return;
    // Copied, because removing the id below destroys the entry that `place` points to.
    const Place where = *place;
    QList<Box> &list = _list(where);
    const auto it = std::find_if(list.cbegin(), list.cend(), [id](const Box &b) { return b.value.id == id; });
    if (it == list.cend())
        return;
    const qsizetype at = it - list.cbegin();
    // Recorded before the removal, while `it` still points to the box; the change keeps the whole
    // box and its index.
    m_recording->changes.push_back(Change{Change::Kind::drop, where.page, where.detected, *it, at, {}, {}});
    list.removeAt(at);
    m_places.remove(id);
    if (where.detected)
        _reindex(where.page);
    m_changedPages.insert(where.page);
}

void RedactionStore::_edit(RedactionId id, const std::function<void(Box &)> &edit)
{
    Box *box = _box(id);
    if (!box)
        return;
    const Marks before = _marks(*box);
    edit(*box);
    const Marks after = _marks(*box);
    // An edit that leaves the marks as they were is not recorded and does not report the page as
    // changed.
    if (after == before)
        return;
    const Place where = m_places.value(id);
    m_changedPages.insert(where.page);
    // A box a command switches twice is one change of the command.
    if (const auto at = m_recording->editAt.constFind(id); at != m_recording->editAt.cend()) {
        // Keeps the first `before` and replaces `after`, so the entry spans from the marks before
        // the command to the latest ones.
        m_recording->changes[*at].after = after;
        return;
    }
    // An edit needs just the id and the two sets of marks, so the rest of the box stays at its
    // defaults.
    Change change{Change::Kind::edit, where.page, where.detected, {}, 0, before, after};
    change.box.value.id = id;
    // The size before the push is the index of the change pushed next.
    m_recording->editAt.insert(id, qsizetype(m_recording->changes.size()));
    m_recording->changes.push_back(std::move(change));
}

void RedactionStore::_markCleared(int page, bool cleared)
{
    if (m_clearedPages.contains(page) == cleared)
        return;
    Change change{Change::Kind::clearedMark, page, false, {}, 0, {}, {}};
    // The page's mark travels in the `on` field of the marks, as there is no box to describe.
    change.before.on = !cleared;
    change.after.on = cleared;
    if (cleared)
        m_clearedPages.insert(page);
    else
        m_clearedPages.remove(page);
    m_recording->changes.push_back(std::move(change));
}

// --- The engine's boxes ---

// The engine's changes go into the running command's step, or make one of their own.
void RedactionStore::_recordEngine(const std::function<void()> &edit)
{
    if (m_commandDepth == 0) {
        _recordOne(Travel::What::command, edit);
        return;
    }
    // Sends the changes to the running command's step and then puts back whatever was being
    // recorded before.
    Step *const prior = std::exchange(m_recording, &m_command);
    edit();
    m_recording = prior;
    _flushChanged();
}

int RedactionStore::place(int page, const QList<Redaction> &found)
{
    int placed = 0;
    const auto work = [&] {
        for (const Redaction &f : found) {
            // A NaN rectangle does not equal itself, so detectedAt could not find it again.
            if (!isFinite(f.rect))
                continue;
            if (const Box *existing = _detectedBox(page, f.rect)) {
                // A box that was switched off comes back, but one the user removed does not. The
                // latter can still receive a category below.
                const bool comesBack = !existing->on && !existing->removed;
                _edit(existing->value.id, [&f, comesBack](Box &box) {
                    // The first category stays: a box tagged earlier keeps its tag when it is
                    // found again under another.
                    if (box.value.category.isEmpty() && !f.category.isEmpty()) {
                        box.value.category = f.category;
                        box.value.source = kAuto;
                    }
                    if (comesBack)
                        box.on = true;
                });
                // Counts what newly shows, so a box that is already on, or is removed, adds
                // nothing.
                placed += comesBack ? 1 : 0;
                continue;
            }
            Box box;
            // Takes the rectangle, category and angle from the finding; the id, page, source and
            // state are set here whatever it carried.
            box.value = f;
            box.value.id = m_nextId++;
            box.value.page = page;
            box.value.source = f.category.isEmpty() ? QString() : kAuto;
            box.value.state = RedactionState::active;
            if (!std::isfinite(box.value.angle))
                box.value.angle = 0;
            // Indexes the box at once, so the same rectangle later in `found` takes the branch
            // above instead of making a second box.
            _add(page, true, box);
            ++placed;
        }
    };
    _recordEngine(work);
    return placed;
}

bool RedactionStore::setOn(RedactionId id, bool on)
{
    const Box *box = _box(id);
    // Answers false for an unknown id, a drawn box or a box already in that state. `removed` is
    // left alone, so switching on a removed box does not make it black.
    if (!box || !m_places.value(id).detected || box->on == on)
        return false;
    _recordEngine([&] { _edit(id, [on](Box &b) { b.on = on; }); });
    return true;
}

bool RedactionStore::isOn(RedactionId id) const
{
    const Box *box = _box(id);
    return box && box->on;
}

void RedactionStore::turn(int page, const PageRect &rect, double angle)
{
    Box *box = _detectedBox(page, rect);
    // An angle is no part of the marks, so it is set directly, makes no step and has to emit the
    // signal itself.
    if (!box || !std::isfinite(angle) || box->value.angle == angle)
        return;
    box->value.angle = angle;
    emit changed(page);
}

void RedactionStore::beginRun()
{
    const auto work = [this] {
        // _edit changes marks in place and adds or drops no box, so these loops may run over the
        // live lists. Drawn boxes keep their removal.
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            for (const Box &box : it->detected) {
                if (box.removed)
                    _edit(box.value.id, [](Box &b) { b.removed = false; });
            }
        }
        // Loops over a copy, because _markCleared takes pages out of the set meanwhile.
        for (int page : QSet<int>(m_clearedPages))
            _markCleared(page, false);
    };
    _recordEngine(work);
}

void RedactionStore::forgetTags()
{
    const auto work = [this] {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            for (const Box &box : it->detected) {
                // Boxes without a tag yield equal marks and record nothing. Losing the category
                // also takes a box that was switched off on a cleared page out of takenAwayKeys,
                // unless it is removed.
                _edit(box.value.id, [](Box &b) {
                    b.value.category.clear();
                    b.value.source.clear();
                });
            }
        }
    };
    _recordEngine(work);
}

// --- The user's edits ---

RedactionId RedactionStore::draw(int page, const PageRect &rect)
{
    // 0 stands for no box, as in detectedId.
    if (!isFinite(rect))
        return 0;
    Box box;
    // Drawn and detected boxes draw on one counter, so an id is not shared between the two lists.
    box.value.id = m_nextId++;
    box.value.page = page;
    box.value.rect = rect;
    box.value.category = kManual;
    box.value.source = kManual;
    _recordOne(Travel::What::draw, [&] { _add(page, false, box); });
    return box.value.id;
}

void RedactionStore::remove(RedactionId id)
{
    // The box stays in its list with its flag set, so place still finds a detected one and knows
    // not to bring it back.
    _recordOne(Travel::What::removal, [&] { _edit(id, [](Box &b) { b.removed = true; }); });
}

void RedactionStore::restore(RedactionId id)
{
    _recordOne(Travel::What::restoration, [&] {
        _edit(id, [](Box &b) {
            // Both flags are set, since either of them alone can keep the box from being black.
            b.removed = false;
            b.on = true;
        });
    });
}

void RedactionStore::clearPage(int page)
{
    _recordOne(Travel::What::clearPage, [&] {
        // A copy, because _drop shortens the live list during the loop. Drawn boxes go for good
        // within the step, whereas detected ones are kept but off, so that a later place can
        // switch them on again.
        const PageBoxes boxes = m_pages.value(page);
        for (const Box &box : boxes.drawn)
            _drop(box.value.id);
        for (const Box &box : boxes.detected)
            _edit(box.value.id, [](Box &b) { b.on = false; });
        // Comes after the boxes, since the mark would itself be a change and make this test true.
        if (!m_recording->changes.empty())
            _markCleared(page, true);
        else
            m_clearedPages.insert(page); // nothing to take back, so no step
    });
}

// --- Reads ---

QList<Redaction> RedactionStore::_readAll(int page, const std::function<bool(const Box &)> &keep) const
{
    QList<Redaction> result;
    const auto it = m_pages.constFind(page);
    if (it == m_pages.cend())
        return result;
    // Detected boxes come first, then drawn ones, each in list order.
    for (const QList<Box> *list : {&it->detected, &it->drawn}) {
        for (const Box &box : *list) {
            if (keep(box))
                result.append(_read(box));
        }
    }
    return result;
}

QList<Redaction> RedactionStore::redactions(int page) const
{
    // Removed and cleared boxes are included; their state tells them apart.
    return _readAll(page, [](const Box &) { return true; });
}

QList<Redaction> RedactionStore::detected(int page) const
{
    QList<Redaction> result;
    // value() gives empty lists for an unknown page, so the result is empty as well.
    for (const Box &box : m_pages.value(page).detected)
        result.append(_read(box));
    return result;
}

QList<Redaction> RedactionStore::drawn(int page) const
{
    QList<Redaction> result;
    for (const Box &box : m_pages.value(page).drawn)
        result.append(_read(box));
    return result;
}

QList<Redaction> RedactionStore::blackouts(int page) const
{
    // The rule for being black, which blackRects repeats for detected boxes.
    return _readAll(page, [](const Box &box) { return box.on && !box.removed; });
}

std::optional<Redaction> RedactionStore::find(RedactionId id) const
{
    const Box *box = _box(id);
    return box ? std::optional<Redaction>(_read(*box)) : std::nullopt;
}

RedactionId RedactionStore::detectedId(int page, const PageRect &rect) const
{
    const Box *box = _detectedBox(page, rect);
    return box ? box->value.id : 0;
}

bool RedactionStore::isPlaced(int page, const PageRect &rect) const
{
    const Box *box = _detectedBox(page, rect);
    // Looks at the switch alone, so a removed box can still count as placed.
    return box && box->on;
}

bool RedactionStore::isRemoved(int page, const PageRect &rect) const
{
    const Box *box = _detectedBox(page, rect);
    return box && box->removed;
}

std::optional<QString> RedactionStore::category(int page, const PageRect &rect) const
{
    const Box *box = _detectedBox(page, rect);
    if (!box || box->value.category.isEmpty())
        return std::nullopt;
    return box->value.category;
}

int RedactionStore::removedCount(int page) const
{
    const auto it = m_pages.constFind(page);
    if (it == m_pages.cend())
        return 0;
    // A box that is both removed and off counts once. Drawn boxes dropped by clearPage are no
    // longer in the list and do not count.
    const auto takenAway = [](const Box &box) { return box.removed || !box.on; };
    return int(std::count_if(it->detected.cbegin(), it->detected.cend(), takenAway)
               + std::count_if(it->drawn.cbegin(), it->drawn.cend(), takenAway));
}

QList<int> RedactionStore::pagesWithRects() const
{
    QList<int> pages;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        // A page with drawn boxes alone is left out.
        if (!it->detected.isEmpty())
            pages.append(it.key());
    }
    return pages;
}

QSet<PageRect> RedactionStore::blackRects(int page) const
{
    QSet<PageRect> black;
    const auto it = m_pages.constFind(page);
    if (it == m_pages.cend())
        return black;
    for (const Box &box : it->detected) {
        if (box.on && !box.removed)
            black.insert(box.value.rect);
    }
    return black;
}

QSet<RectKey> RedactionStore::blackKeys() const
{
    QSet<RectKey> keys;
    // Going by pagesWithRects misses nothing, because blackRects too looks at detected boxes
    // alone.
    for (int page : pagesWithRects()) {
        for (const PageRect &rect : blackRects(page))
            keys.insert(RectKey{page, rect});
    }
    return keys;
}

QSet<RectKey> RedactionStore::takenAwayKeys() const
{
    QSet<RectKey> keys;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        const bool cleared = m_clearedPages.contains(it.key());
        for (const Box &box : it->detected) {
            // A box that is merely off counts if its page was cleared and it has a category. On a
            // page without that mark, a box that was switched off but not removed is left out.
            if (box.removed || (cleared && !box.on && !box.value.category.isEmpty()))
                keys.insert(RectKey{it.key(), box.value.rect});
        }
    }
    return keys;
}

} // namespace quendral
