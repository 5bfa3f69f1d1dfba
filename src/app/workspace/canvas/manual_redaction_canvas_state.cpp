#include "workspace/canvas/manual_redaction_canvas_state.h"

#include "detection/ecma_text.h"
#include "detection/text_target.h"
#include "workspace/canvas/haptics.h"

#include <algorithm>

namespace quendral {

ManualRedactionCanvasState::ManualRedactionCanvasState(int pageIndex, const PendingRects &handOver, Haptics *haptics,
                                                       QObject *parent)
    : RedactionCanvas(parent), m_pageIndex(pageIndex), m_haptics(haptics ? haptics : &noHaptics())
{
    _initAiRects(handOver);
}

ManualRedactionCanvasState::~ManualRedactionCanvasState() = default;

namespace {

bool isEnabled(const Redaction &r)
{
    return r.state == RedactionState::active;
}

} // namespace

QList<PageRect> ManualRedactionCanvasState::aiRects() const
{
    QList<PageRect> rects;
    rects.reserve(m_ai.size());
    for (const Redaction &r : m_ai)
        rects.append(r.rect);
    return rects;
}

QStringList ManualRedactionCanvasState::aiLabels() const
{
    QStringList labels;
    for (const Redaction &r : m_ai)
        labels.append(r.text);
    return labels;
}

QStringList ManualRedactionCanvasState::aiCategories() const
{
    QStringList categories;
    for (const Redaction &r : m_ai)
        categories.append(r.category);
    return categories;
}

QList<double> ManualRedactionCanvasState::aiAngles() const
{
    QList<double> angles;
    for (const Redaction &r : m_ai)
        angles.append(r.angle);
    return angles;
}

// Bound to a store, the canvas paints black only what the store lists: what export burns in.
bool ManualRedactionCanvasState::isAiEnabledAt(int index) const
{
    if (index < 0 || index >= m_ai.size() || !isEnabled(m_ai[index]))
        return false;
    const std::shared_ptr<RedactionStore> store = m_store.lock();
    return !store || store->isListed(m_storePage, m_ai[index].rect);
}

bool ManualRedactionCanvasState::isAiRemovedAt(int index) const
{
    if (index < 0 || index >= m_ai.size())
        return false;
    const std::shared_ptr<RedactionStore> store = m_store.lock();
    return store && store->isRemoved(m_storePage, m_ai[index].rect);
}

void ManualRedactionCanvasState::_record(const Redaction &redaction, bool enabled)
{
    const std::shared_ptr<RedactionStore> store = m_store.lock();
    if (!store)
        return;
    if (enabled)
        store->show(m_storePage, redaction.rect, redaction.category, redaction.angle);
    else
        store->hide(m_storePage, redaction.rect);
}

// --- Detected rectangles ---

bool ManualRedactionCanvasState::adoptHandOver(const PendingRects &handOver)
{
    if (handOver.rects.size() <= m_ai.size())
        return false;
    _initAiRects(handOver);
    // Handed over without a category.
    for (const Redaction &r : std::as_const(m_ai))
        _record(r, true);
    emit changed();
    return true;
}

void ManualRedactionCanvasState::_initAiRects(const PendingRects &handOver)
{
    if (handOver.rects.isEmpty())
        return;
    ExportRects given;
    given.append(handOver.rects, handOver.angles);
    m_ai.clear();
    for (qsizetype i = 0; i < given.rects.size(); ++i) {
        Redaction r;
        r.page = m_pageIndex;
        r.rect = given.rects[i];
        r.angle = given.angles[i];
        r.text = handOver.labels.value(i);
        m_ai.append(r);
    }
    // Not bound to a store yet: binding records these.
    _checkInvariants();
}

int ManualRedactionCanvasState::addAdHocRects(const QList<PageRect> &rects, const QStringList &labels,
                                              const QList<double> &angles, const QString &source)
{
    int added = 0;
    int reEnabled = 0;
    for (qsizetype k = 0; k < rects.size(); ++k) {
        const PageRect &rect = rects[k];
        const auto same = std::find_if(m_ai.cbegin(), m_ai.cend(), [&rect](const Redaction &r) { return r.rect == rect; });
        if (same == m_ai.cend()) {
            Redaction r;
            r.page = m_pageIndex;
            r.rect = rect;
            r.text = labels.value(k);
            r.category = source;
            r.angle = angles.value(k, 0.0);
            m_ai.append(r);
            ++added;
            _record(r, true);
        } else if (!isEnabled(*same)) {
            const int l = int(same - m_ai.cbegin());
            if (isAiRemovedAt(l))
                continue;
            _setAiEnabled(l, true);
            ++reEnabled;
        }
    }
    _checkInvariants();
    if (added + reEnabled > 0)
        emit changed();
    return added + reEnabled;
}

// Sets one flag and records it. A rectangle handed over twice sits on the canvas twice; it is
// recorded off only when no enabled copy is left.
bool ManualRedactionCanvasState::_setAiEnabled(int index, bool enabled)
{
    Redaction &r = m_ai[index];
    if (isEnabled(r) == enabled)
        return false;
    r.state = enabled ? RedactionState::active : RedactionState::cleared;
    if (enabled || !isAiRectEnabled(r.rect))
        _record(r, enabled);
    return true;
}

int ManualRedactionCanvasState::_toggleWhere(const LabelMatch &matches, bool enabled, QSet<QString> &changedLabels)
{
    int count = 0;
    for (qsizetype j = 0; j < m_ai.size(); ++j) {
        if (!matches(m_ai[j].text) || isEnabled(m_ai[j]) == enabled)
            continue;
        _setAiEnabled(int(j), enabled);
        changedLabels.insert(m_ai[j].text);
        ++count;
    }
    if (count > 0)
        emit changed();
    return count;
}

int ManualRedactionCanvasState::toggleRectsByText(const QString &text, bool enabled, QSet<QString> &changedLabels)
{
    // The words redact takes for this text on this page, by the same rules and fallbacks:
    // exact words first ("Kim," is "Kim", "Kimball," is not), looser ones only where no label
    // matches exactly.
    const TextTarget target(text);
    if (target.isEmpty()) {
        // Words clean to letters only; a text of none ("123-45-6789") is found as written.
        const QString t = ecmaTrimmed(text).toLower();
        if (t.isEmpty() || std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); }))
            return 0;
        return _toggleWhere([&t](const QString &label) { return label.toLower().contains(t); }, enabled,
                            changedLabels);
    }
    using Rule = bool (TextTarget::*)(const QString &) const;
    for (const Rule rule : {Rule(&TextTarget::matchesTextExactly), Rule(&TextTarget::matchesTextLoosely),
                            Rule(&TextTarget::isCarriedBy)}) {
        const auto matches = [&target, rule](const QString &label) { return (target.*rule)(label); };
        if (std::any_of(m_ai.cbegin(), m_ai.cend(), [&matches](const Redaction &r) { return matches(r.text); }))
            return _toggleWhere(matches, enabled, changedLabels);
    }
    return 0;
}

int ManualRedactionCanvasState::toggleRectsByPattern(const QRegularExpression &pattern, bool enabled,
                                                     QSet<QString> &changedLabels)
{
    return _toggleWhere([&](const QString &label) { return pattern.match(label).hasMatch(); }, enabled,
                        changedLabels);
}

int ManualRedactionCanvasState::toggleRectsByLabelAdjacency(const QString &labelText, bool enabled,
                                                            QSet<QString> &changedLabels)
{
    const QString t = labelText.toLower();
    int count = 0;
    for (qsizetype j = 0; j + 1 < m_ai.size(); ++j) {
        const QString label = m_ai[j].text.toLower();
        if (!label.contains(t) || !(label.contains(QLatin1Char(':')) || label.size() < 30))
            continue;
        if (_setAiEnabled(int(j + 1), enabled)) {
            changedLabels.insert(m_ai[j + 1].text);
            ++count;
        }
    }
    if (count > 0)
        emit changed();
    return count;
}

QList<PageRect> ManualRedactionCanvasState::activeAiRects() const
{
    QList<PageRect> active;
    for (qsizetype i = 0; i < m_ai.size(); ++i) {
        if (isAiEnabledAt(int(i)) && !isAiRemovedAt(int(i)))
            active.append(m_ai[i].rect);
    }
    return active;
}

QList<double> ManualRedactionCanvasState::activeAiAngles() const
{
    QList<double> angles;
    for (qsizetype i = 0; i < m_ai.size(); ++i) {
        if (isAiEnabledAt(int(i)) && !isAiRemovedAt(int(i)))
            angles.append(m_ai[i].angle);
    }
    return angles;
}

QList<PageRect> ManualRedactionCanvasState::activeManualRects() const
{
    QList<PageRect> active;
    for (qsizetype i = 0; i < m_drawnRects.size(); ++i) {
        if (!_removedDrawnIndexes.contains(int(i)))
            active.append(m_drawnRects[i]);
    }
    return active;
}

bool ManualRedactionCanvasState::isAiRectEnabled(const PageRect &rect) const
{
    return std::any_of(m_ai.cbegin(), m_ai.cend(), [&rect](const Redaction &r) { return isEnabled(r) && r.rect == rect; });
}

void ManualRedactionCanvasState::attachStore(std::shared_ptr<RedactionStore> store, int page)
{
    m_store = store;
    m_storePage = page;
    for (const Redaction &r : std::as_const(m_ai)) {
        if (isEnabled(r))
            _record(r, true);
    }
}

// --- Toolbar ---

void ManualRedactionCanvasState::clearAll()
{
    if (m_drawnRects.isEmpty())
        return;
    m_haptics->mediumImpact();
    m_drawnRects.clear();
    _removedDrawnIndexes.clear();
    const auto isManual = [](const UndoAction &a) {
        return a.type == UndoType::drawManual || a.type == UndoType::removeManual ||
               a.type == UndoType::restoreManual;
    };
    _undoStack.removeIf(isManual);
    _redoStack.removeIf(isManual);
    _checkInvariants();
    emit changed();
}

void ManualRedactionCanvasState::disableAllAiRects()
{
    if (m_ai.isEmpty())
        return;
    m_haptics->mediumImpact();
    for (qsizetype i = 0; i < m_ai.size(); ++i)
        _setAiEnabled(int(i), false);
    emit changed();
}

void ManualRedactionCanvasState::toggleDrawing()
{
    m_haptics->lightImpact();
    m_isDrawing = !m_isDrawing;
    emit changed();
}

// --- Undo history ---

void ManualRedactionCanvasState::_pushUndo(const UndoAction &entry)
{
    _undoStack.append(entry);
    _redoStack.clear();
    emit undoStackChanged();
}

void ManualRedactionCanvasState::undo()
{
    if (_undoStack.isEmpty())
        return;
    m_haptics->lightImpact();
    const UndoAction entry = _undoStack.takeLast();
    _redoStack.append(entry);
    _applyAction(entry, true);
    emit undoStackChanged();
}

void ManualRedactionCanvasState::redo()
{
    if (_redoStack.isEmpty())
        return;
    m_haptics->lightImpact();
    const UndoAction entry = _redoStack.takeLast();
    _undoStack.append(entry);
    _applyAction(entry, false);
    emit undoStackChanged();
}

void ManualRedactionCanvasState::_applyAction(const UndoAction &entry, bool backwards)
{
    switch (entry.type) {
    case UndoType::drawManual:
        if (backwards) {
            // The last equal one is the one this entry drew; taking the first would shift the
            // indexes that removals name.
            const qsizetype i = m_drawnRects.lastIndexOf(entry.rect);
            if (i >= 0)
                m_drawnRects.removeAt(i);
        } else {
            m_drawnRects.append(entry.rect);
        }
        break;
    case UndoType::removeAi:
        backwards ? _reportAiRestored(entry.rect) : _reportAiRemoved(entry.rect);
        break;
    case UndoType::restoreAi:
        backwards ? _reportAiRemoved(entry.rect) : _reportAiRestored(entry.rect);
        break;
    case UndoType::removeManual:
    case UndoType::restoreManual: {
        const bool remove = (entry.type == UndoType::removeManual) != backwards;
        const int index = entry.index.value_or(-1);
        if (remove && index >= 0 && index < m_drawnRects.size())
            _removedDrawnIndexes.insert(index);
        else if (!remove)
            _removedDrawnIndexes.remove(index);
        break;
    }
    }
    _checkInvariants();
    emit changed();
}

void ManualRedactionCanvasState::_reportAiRemoved(const PageRect &rect)
{
    if (const std::shared_ptr<RedactionStore> store = m_store.lock())
        store->remove(m_storePage, rect);
}

void ManualRedactionCanvasState::_reportAiRestored(const PageRect &rect)
{
    if (const std::shared_ptr<RedactionStore> store = m_store.lock())
        store->restore(m_storePage, rect);
}

// --- The user's edits ---

void ManualRedactionCanvasState::addDrawnRect(const PageRect &rect)
{
    m_drawnRects.append(rect);
    _pushUndo(UndoAction{UndoType::drawManual, rect, std::nullopt});
    emit changed();
}

void ManualRedactionCanvasState::removeAiRect(const PageRect &rect)
{
    _reportAiRemoved(rect);
    _pushUndo(UndoAction{UndoType::removeAi, rect, std::nullopt});
    emit changed();
}

void ManualRedactionCanvasState::restoreAiRect(const PageRect &rect)
{
    _reportAiRestored(rect);
    _pushUndo(UndoAction{UndoType::restoreAi, rect, std::nullopt});
    emit changed();
}

void ManualRedactionCanvasState::removeDrawnRect(int index)
{
    if (index < 0 || index >= m_drawnRects.size() || _removedDrawnIndexes.contains(index))
        return;
    _removedDrawnIndexes.insert(index);
    _pushUndo(UndoAction{UndoType::removeManual, m_drawnRects[index], index});
    emit changed();
}

void ManualRedactionCanvasState::restoreDrawnRect(int index)
{
    if (!_removedDrawnIndexes.contains(index))
        return;
    _removedDrawnIndexes.remove(index);
    _pushUndo(UndoAction{UndoType::restoreManual, m_drawnRects[index], index});
    emit changed();
}

void ManualRedactionCanvasState::_checkInvariants() const
{
#ifndef QT_NO_DEBUG
    for (int index : _removedDrawnIndexes)
        Q_ASSERT(index >= 0 && index < m_drawnRects.size());
#endif
}

} // namespace quendral
