// The document's history: how steps are recorded, and undo and redo.
#include "detection/redaction_store.h"

#include <algorithm>
#include <utility>

namespace quendral {

void RedactionStore::_recordOne(Travel::What what, const std::function<void()> &edit)
{
    Step step;
    step.travel.what = what;
    Step *const prior = std::exchange(m_recording, &step);
    edit();
    m_recording = prior;
    _push(std::move(step));
    _flushChanged();
}

namespace {

bool showsBlackOut(bool on, bool removed)
{
    return on && !removed;
}

QList<int> pagesAscending(const QSet<int> &pages)
{
    QList<int> list(pages.cbegin(), pages.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// What the step did, for the window to say when it is undone or redone: each box counts once,
// by whether it showed black before the step and after it, however often the step changed it.
void RedactionStore::_summarise(Step &step)
{
    struct Ends {
        int page = 0;
        bool before = false;
        bool after = false;
    };
    QHash<RedactionId, Ends> boxes;
    QSet<int> pages;
    for (const Change &c : std::as_const(step.changes)) {
        pages.insert(c.page);
        if (c.kind == Change::Kind::clearedMark)
            continue;
        bool before = false;
        bool after = false;
        if (c.kind == Change::Kind::edit) {
            before = showsBlackOut(c.before.on, c.before.removed);
            after = showsBlackOut(c.after.on, c.after.removed);
        } else {
            const bool black = showsBlackOut(c.box.on, c.box.removed);
            (c.kind == Change::Kind::add ? after : before) = black;
        }
        const auto known = boxes.find(c.box.value.id);
        if (known == boxes.end())
            boxes.insert(c.box.value.id, Ends{c.page, before, after});
        else
            known->after = after;
    }
    QSet<int> blackPages;
    int blackouts = 0;
    for (const Ends &ends : std::as_const(boxes)) {
        if (ends.before != ends.after) {
            ++blackouts;
            blackPages.insert(ends.page);
        }
    }
    step.travel.pages = pagesAscending(pages);
    step.travel.blackPages = pagesAscending(blackPages);
    step.travel.blackouts = blackouts;
}

void RedactionStore::_push(Step step)
{
    std::erase_if(step.changes, [](const Change &c) {
        return (c.kind == Change::Kind::edit || c.kind == Change::Kind::clearedMark) && c.before == c.after;
    });
    if (step.changes.empty())
        return;
    step.editAt.clear();
    _summarise(step);
    // What was taken back was recorded over a state the new step no longer leaves.
    m_redo.clear();
    m_undo.append(std::move(step));
    emit historyChanged();
}

void RedactionStore::_flushChanged()
{
    QList<int> pages(m_changedPages.cbegin(), m_changedPages.cend());
    m_changedPages.clear();
    std::sort(pages.begin(), pages.end());
    for (int page : std::as_const(pages))
        emit changed(page);
}

void RedactionStore::beginCommand(const QString &label)
{
    if (m_commandDepth++ > 0)
        return;
    m_commandLabel = label;
    emit historyChanged();
}

void RedactionStore::endCommand()
{
    if (m_commandDepth == 0 || --m_commandDepth > 0)
        return;
    Step step = std::exchange(m_command, Step{});
    step.travel.what = Travel::What::command;
    step.travel.label = std::exchange(m_commandLabel, QString());
    const qsizetype before = m_undo.size();
    _push(std::move(step));
    if (m_undo.size() == before)
        emit historyChanged(); // undo is offered again, though the command changed nothing
}

bool RedactionStore::canUndo() const
{
    return m_commandDepth == 0 && !m_undo.isEmpty();
}

bool RedactionStore::canRedo() const
{
    return m_commandDepth == 0 && !m_redo.isEmpty();
}

std::optional<RedactionStore::Travel> RedactionStore::undo()
{
    return _travel(true);
}

std::optional<RedactionStore::Travel> RedactionStore::redo()
{
    return _travel(false);
}

// Undo takes the document's latest step back and keeps it for redo; redo does the step last
// taken back again. Each runs over exactly the state its step left or found, so every change
// is put back as it was.
std::optional<RedactionStore::Travel> RedactionStore::_travel(bool backwards)
{
    if (backwards ? !canUndo() : !canRedo())
        return std::nullopt;
    QList<Step> &from = backwards ? m_undo : m_redo;
    QList<Step> &to = backwards ? m_redo : m_undo;
    to.append(from.takeLast());
    Step &step = to.last();
    if (backwards) {
        for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
            _apply(*it, true);
    } else {
        for (Change &change : step.changes)
            _apply(change, false);
    }
    // Read before the signals below, which may record steps of their own.
    Travel travel = step.travel;
    for (int p : std::as_const(travel.pages))
        _reindex(p);
    _flushChanged();
    emit historyChanged();
    return travel;
}

void RedactionStore::_apply(Change &change, bool backwards)
{
    const Place where{change.page, change.detected};
    const RedactionId id = change.box.value.id;
    switch (change.kind) {
    case Change::Kind::add:
    case Change::Kind::drop:
        if ((change.kind == Change::Kind::add) == backwards) {
            QList<Box> &list = _list(where);
            const auto it = std::find_if(list.cbegin(), list.cend(), [id](const Box &b) { return b.value.id == id; });
            if (it != list.cend()) {
                // As it is now, with how its page was read since, to come back so.
                change.box = *it;
                change.at = it - list.cbegin();
                list.erase(it);
            }
            m_places.remove(id);
        } else {
            QList<Box> &list = _list(where);
            list.insert(std::min(change.at, list.size()), change.box);
            m_places.insert(id, where);
        }
        break;
    case Change::Kind::edit:
        if (Box *box = _box(id)) {
            const Marks &marks = backwards ? change.before : change.after;
            box->on = marks.on;
            box->removed = marks.removed;
            box->value.category = marks.category;
            box->value.source = marks.source;
        }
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

} // namespace quendral
