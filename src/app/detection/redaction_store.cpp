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
    r.state = box.removed ? RedactionState::removed : box.on ? RedactionState::active : RedactionState::cleared;
    return r;
}

RedactionStore::Marks RedactionStore::_marks(const Box &box)
{
    return Marks{box.on, box.removed, box.value.category, box.value.source};
}

// Only what the step changed is set, so a later step's change of another mark of the same box
// survives when an earlier step is taken back from another page.
void RedactionStore::_setMarks(Box &box, const Marks &marks, const Marks &unless)
{
    if (marks.on != unless.on)
        box.on = marks.on;
    if (marks.removed != unless.removed)
        box.removed = marks.removed;
    if (marks.category != unless.category)
        box.value.category = marks.category;
    if (marks.source != unless.source)
        box.value.source = marks.source;
}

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
    return const_cast<RedactionStore *>(this)->_box(id);
}

QList<RedactionStore::Box> &RedactionStore::_list(const Place &place)
{
    PageBoxes &boxes = m_pages[place.page];
    return place.detected ? boxes.detected : boxes.drawn;
}

RedactionStore::Box *RedactionStore::_detectedBox(int page, const PageRect &rect)
{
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
    Change change{Change::Kind::add, page, detected, box, list.size(), {}, {}};
    list.append(box);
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
    const Place where = *place;
    QList<Box> &list = _list(where);
    const auto it = std::find_if(list.cbegin(), list.cend(), [id](const Box &b) { return b.value.id == id; });
    if (it == list.cend())
        return;
    const qsizetype at = it - list.cbegin();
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
    if (after == before)
        return;
    const Place where = m_places.value(id);
    m_changedPages.insert(where.page);
    // A box a command switches twice is one change of the command.
    if (const auto at = m_recording->editAt.constFind(id); at != m_recording->editAt.cend()) {
        m_recording->changes[*at].after = after;
        return;
    }
    Change change{Change::Kind::edit, where.page, where.detected, {}, 0, before, after};
    change.box.value.id = id;
    m_recording->editAt.insert(id, qsizetype(m_recording->changes.size()));
    m_recording->changes.push_back(std::move(change));
}

void RedactionStore::_markCleared(int page, bool cleared)
{
    if (m_clearedPages.contains(page) == cleared)
        return;
    Change change{Change::Kind::clearedMark, page, false, {}, 0, {}, {}};
    change.before.on = !cleared;
    change.after.on = cleared;
    if (cleared)
        m_clearedPages.insert(page);
    else
        m_clearedPages.remove(page);
    m_recording->changes.push_back(std::move(change));
}

void RedactionStore::_recordOne(const std::function<void()> &edit)
{
    Step step;
    Step *const prior = std::exchange(m_recording, &step);
    edit();
    m_recording = prior;
    _push(std::move(step));
    _flushChanged();
}

void RedactionStore::_push(Step step)
{
    std::erase_if(step.changes, [](const Change &c) {
        return (c.kind == Change::Kind::edit || c.kind == Change::Kind::clearedMark) && c.before == c.after;
    });
    if (step.changes.empty())
        return;
    step.editAt.clear();
    for (const Change &c : std::as_const(step.changes))
        step.pages.insert(c.page);
    QSet<int> pages = step.pages;
    // What was taken back on these pages can no longer be done again over the new step.
    m_redo.removeIf([&](const Step &undone) {
        if (!undone.pages.intersects(step.pages))
            return false;
        pages.unite(undone.pages);
        return true;
    });
    m_undo.append(std::move(step));
    for (int page : std::as_const(pages))
        emit historyChanged(page);
}

void RedactionStore::_flushChanged()
{
    QList<int> pages(m_changedPages.cbegin(), m_changedPages.cend());
    m_changedPages.clear();
    std::sort(pages.begin(), pages.end());
    for (int page : std::as_const(pages))
        emit changed(page);
}

void RedactionStore::beginCommand()
{
    ++m_commandDepth;
}

void RedactionStore::endCommand()
{
    if (m_commandDepth == 0 || --m_commandDepth > 0)
        return;
    _push(std::exchange(m_command, Step{}));
}

// --- The engine's boxes ---

// The engine's changes go into the running command's step, or make one of their own.
void RedactionStore::_recordEngine(const std::function<void()> &edit)
{
    if (m_commandDepth == 0) {
        _recordOne(edit);
        return;
    }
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
            if (!isFinite(f.rect))
                continue;
            if (const Box *existing = _detectedBox(page, f.rect)) {
                const bool comesBack = !existing->on && !existing->removed;
                _edit(existing->value.id, [&f, comesBack](Box &box) {
                    if (box.value.category.isEmpty() && !f.category.isEmpty()) {
                        box.value.category = f.category;
                        box.value.source = kAuto;
                    }
                    if (comesBack)
                        box.on = true;
                });
                placed += comesBack ? 1 : 0;
                continue;
            }
            Box box;
            box.value = f;
            box.value.id = m_nextId++;
            box.value.page = page;
            box.value.source = f.category.isEmpty() ? QString() : kAuto;
            box.value.state = RedactionState::active;
            if (!std::isfinite(box.value.angle))
                box.value.angle = 0;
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
    if (!box || !std::isfinite(angle) || box->value.angle == angle)
        return;
    box->value.angle = angle;
    emit changed(page);
}

void RedactionStore::beginRun()
{
    const auto work = [this] {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            for (const Box &box : it->detected) {
                if (box.removed)
                    _edit(box.value.id, [](Box &b) { b.removed = false; });
            }
        }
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
    if (!isFinite(rect))
        return 0;
    Box box;
    box.value.id = m_nextId++;
    box.value.page = page;
    box.value.rect = rect;
    box.value.category = kManual;
    box.value.source = kManual;
    _recordOne([&] { _add(page, false, box); });
    return box.value.id;
}

void RedactionStore::remove(RedactionId id)
{
    _recordOne([&] { _edit(id, [](Box &b) { b.removed = true; }); });
}

void RedactionStore::restore(RedactionId id)
{
    _recordOne([&] {
        _edit(id, [](Box &b) {
            b.removed = false;
            b.on = true;
        });
    });
}

void RedactionStore::clearPage(int page)
{
    _recordOne([&] {
        const PageBoxes boxes = m_pages.value(page);
        for (const Box &box : boxes.drawn)
            _drop(box.value.id);
        for (const Box &box : boxes.detected)
            _edit(box.value.id, [](Box &b) { b.on = false; });
        if (!m_recording->changes.empty())
            _markCleared(page, true);
        else
            m_clearedPages.insert(page); // nothing to take back, so no step
    });
}

bool RedactionStore::canUndo(int page) const
{
    return std::any_of(m_undo.cbegin(), m_undo.cend(), [page](const Step &s) { return s.touches(page); });
}

bool RedactionStore::canRedo(int page) const
{
    return std::any_of(m_redo.cbegin(), m_redo.cend(), [page](const Step &s) { return s.touches(page); });
}

void RedactionStore::undo(int page)
{
    _travel(page, true);
}

void RedactionStore::redo(int page)
{
    _travel(page, false);
}

// Undo takes the page's latest step back, on every page it touched, and keeps it for redo;
// redo does it again.
void RedactionStore::_travel(int page, bool backwards)
{
    QList<Step> &from = backwards ? m_undo : m_redo;
    qsizetype at = from.size() - 1;
    while (at >= 0 && !from.at(at).touches(page))
        --at;
    if (at < 0)
        return;
    QList<Step> &to = backwards ? m_redo : m_undo;
    to.append(from.takeAt(at));
    // Read only before the signals below, which may record steps of their own.
    const Step &step = to.constLast();
    const QSet<int> pages = step.pages;
    if (backwards) {
        for (auto it = step.changes.crbegin(); it != step.changes.crend(); ++it)
            _apply(*it, true);
    } else {
        for (const Change &change : step.changes)
            _apply(change, false);
    }
    for (int p : pages)
        _reindex(p);
    _flushChanged();
    QList<int> sorted(pages.cbegin(), pages.cend());
    std::sort(sorted.begin(), sorted.end());
    for (int p : std::as_const(sorted))
        emit historyChanged(p);
}

void RedactionStore::_apply(const Change &change, bool backwards)
{
    const Place where{change.page, change.detected};
    const RedactionId id = change.box.value.id;
    switch (change.kind) {
    case Change::Kind::add:
    case Change::Kind::drop:
        if ((change.kind == Change::Kind::add) == backwards) {
            QList<Box> &list = _list(where);
            list.removeIf([id](const Box &b) { return b.value.id == id; });
            m_places.remove(id);
        } else if (!m_places.contains(id)) {
            QList<Box> &list = _list(where);
            list.insert(std::min(change.at, list.size()), change.box);
            m_places.insert(id, where);
        }
        break;
    case Change::Kind::edit:
        if (Box *box = _box(id))
            _setMarks(*box, backwards ? change.before : change.after, backwards ? change.after : change.before);
        break;
    case Change::Kind::clearedMark:
        if (backwards ? change.before.on : change.after.on)
            m_clearedPages.insert(change.page);
        else
            m_clearedPages.remove(change.page);
        break;
    }
    m_changedPages.insert(change.page);
}

// --- Reads ---

QList<Redaction> RedactionStore::_readAll(int page, const std::function<bool(const Box &)> &keep) const
{
    QList<Redaction> result;
    const auto it = m_pages.constFind(page);
    if (it == m_pages.cend())
        return result;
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
    return _readAll(page, [](const Box &) { return true; });
}

QList<Redaction> RedactionStore::detected(int page) const
{
    QList<Redaction> result;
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
    return int(std::count_if(it->detected.cbegin(), it->detected.cend(),
                             [](const Box &box) { return box.on && box.removed; }));
}

QList<int> RedactionStore::pagesWithRects() const
{
    QList<int> pages;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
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
            if (box.removed || (cleared && !box.on && !box.value.category.isEmpty()))
                keys.insert(RectKey{it.key(), box.value.rect});
        }
    }
    return keys;
}

} // namespace quendral
