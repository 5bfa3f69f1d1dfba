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

qsizetype RedactionStore::_drawnIndex(const PageBoxes &boxes, quint64 id) const
{
    for (qsizetype i = 0; i < boxes.drawn.size(); ++i) {
        if (boxes.drawn[i].id == id)
            return i;
    }
    return -1;
}

// --- The engine's boxes ---

int RedactionStore::place(int page, const QList<Redaction> &found)
{
    int placed = 0;
    bool changedAny = false;
    for (const Redaction &f : found) {
        if (!isFinite(f.rect))
            continue;
        if (Box *box = _detectedBox(page, f.rect)) {
            if (box->value.category.isEmpty() && !f.category.isEmpty()) {
                box->value.category = f.category;
                box->value.source = kAuto;
                changedAny = true;
            }
            if (!box->on && !box->removed) {
                box->on = true;
                ++placed;
                changedAny = true;
            }
            continue;
        }
        PageBoxes &boxes = m_pages[page];
        Box box;
        box.value = f;
        box.value.page = page;
        box.value.source = f.category.isEmpty() ? QString() : kAuto;
        box.value.state = RedactionState::active;
        if (!std::isfinite(box.value.angle))
            box.value.angle = 0;
        box.id = m_nextId++;
        boxes.detectedAt.insert(f.rect, boxes.detected.size());
        boxes.detected.append(box);
        ++placed;
        changedAny = true;
    }
    if (changedAny)
        emit changed(page);
    return placed;
}

bool RedactionStore::setOn(int page, qsizetype index, bool on)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end() || index < 0 || index >= it->detected.size() || it->detected[index].on == on)
        return false;
    it->detected[index].on = on;
    emit changed(page);
    return true;
}

bool RedactionStore::isOn(int page, qsizetype index) const
{
    const auto it = m_pages.constFind(page);
    return it != m_pages.cend() && index >= 0 && index < it->detected.size() && it->detected[index].on;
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
    m_clearedPages.clear();
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        bool any = false;
        for (Box &box : it->detected)
            any = std::exchange(box.removed, false) || any;
        if (any)
            emit changed(it.key());
    }
}

void RedactionStore::forgetTags()
{
    for (PageBoxes &boxes : m_pages) {
        for (Box &box : boxes.detected) {
            box.value.category.clear();
            box.value.source.clear();
        }
    }
}

// --- The user's edits ---

void RedactionStore::_push(int page, const Step &step)
{
    PageBoxes &boxes = m_pages[page];
    boxes.undo.append(step);
    boxes.redo.clear();
    emit historyChanged(page);
}

void RedactionStore::draw(int page, const PageRect &rect)
{
    if (!isFinite(rect))
        return;
    Box box;
    box.value.page = page;
    box.value.rect = rect;
    box.value.category = kManual;
    box.value.source = kManual;
    box.id = m_nextId++;
    m_pages[page].drawn.append(box);
    _push(page, Step{Step::Kind::draw, rect, box.id});
    emit changed(page);
}

void RedactionStore::removeDetected(int page, const PageRect &rect)
{
    if (!isFinite(rect))
        return;
    if (Box *box = _detectedBox(page, rect))
        box->removed = true;
    _push(page, Step{Step::Kind::removeDetected, rect, 0});
    emit changed(page);
}

void RedactionStore::restoreDetected(int page, const PageRect &rect)
{
    if (Box *box = _detectedBox(page, rect))
        box->removed = false;
    _push(page, Step{Step::Kind::restoreDetected, rect, 0});
    emit changed(page);
}

void RedactionStore::removeDrawn(int page, qsizetype index)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end() || index < 0 || index >= it->drawn.size() || it->drawn[index].removed)
        return;
    Box &box = it->drawn[index];
    box.removed = true;
    _push(page, Step{Step::Kind::removeDrawn, box.value.rect, box.id});
    emit changed(page);
}

void RedactionStore::restoreDrawn(int page, qsizetype index)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end() || index < 0 || index >= it->drawn.size() || !it->drawn[index].removed)
        return;
    Box &box = it->drawn[index];
    box.removed = false;
    _push(page, Step{Step::Kind::restoreDrawn, box.value.rect, box.id});
    emit changed(page);
}

bool RedactionStore::canUndo(int page) const
{
    const auto it = m_pages.constFind(page);
    return it != m_pages.cend() && !it->undo.isEmpty();
}

bool RedactionStore::canRedo(int page) const
{
    const auto it = m_pages.constFind(page);
    return it != m_pages.cend() && !it->redo.isEmpty();
}

void RedactionStore::undo(int page)
{
    _travel(page, true);
}

void RedactionStore::redo(int page)
{
    _travel(page, false);
}

// Undo takes the last step back and keeps it for redo; redo does it again.
void RedactionStore::_travel(int page, bool backwards)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end())
        return;
    QList<Step> &from = backwards ? it->undo : it->redo;
    if (from.isEmpty())
        return;
    const Step step = from.takeLast();
    (backwards ? it->redo : it->undo).append(step);
    _apply(page, step, backwards);
    emit historyChanged(page);
}

void RedactionStore::_apply(int page, const Step &step, bool backwards)
{
    PageBoxes &boxes = m_pages[page];
    switch (step.kind) {
    case Step::Kind::draw:
        if (backwards) {
            const qsizetype i = _drawnIndex(boxes, step.id);
            if (i >= 0)
                boxes.drawn.removeAt(i);
        } else {
            Box box;
            box.value.page = page;
            box.value.rect = step.rect;
            box.value.category = kManual;
            box.value.source = kManual;
            box.id = step.id;
            boxes.drawn.append(box);
        }
        break;
    case Step::Kind::removeDetected:
    case Step::Kind::restoreDetected:
        if (Box *box = _detectedBox(page, step.rect))
            box->removed = (step.kind == Step::Kind::removeDetected) != backwards;
        break;
    case Step::Kind::removeDrawn:
    case Step::Kind::restoreDrawn: {
        const qsizetype i = _drawnIndex(boxes, step.id);
        if (i >= 0)
            boxes.drawn[i].removed = (step.kind == Step::Kind::removeDrawn) != backwards;
        break;
    }
    }
    emit changed(page);
}

void RedactionStore::clearPage(int page)
{
    PageBoxes &boxes = m_pages[page];
    boxes.drawn.clear();
    const auto isDrawnStep = [](const Step &s) {
        return s.kind == Step::Kind::draw || s.kind == Step::Kind::removeDrawn || s.kind == Step::Kind::restoreDrawn;
    };
    const bool historyMoved = boxes.undo.removeIf(isDrawnStep) + boxes.redo.removeIf(isDrawnStep) > 0;
    for (Box &box : boxes.detected)
        box.on = false;
    m_clearedPages.insert(page);
    if (historyMoved)
        emit historyChanged(page);
    emit changed(page);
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
