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

void ManualRedactionCanvasState::setRemovalHooks(RemovalHooks hooks)
{
    m_hooks = std::move(hooks);
}

bool ManualRedactionCanvasState::isAiEnabledAt(int index) const
{
    return index >= 0 && index < _aiEnabled.size() && _aiEnabled[index];
}

bool ManualRedactionCanvasState::isAiRemovedAt(int index) const
{
    if (index < 0 || index >= m_aiRects.size() || !m_hooks.isAiRectRemoved)
        return false;
    return m_hooks.isAiRectRemoved(m_pageIndex, m_aiRects[index]);
}

// --- Detected rectangles ---

bool ManualRedactionCanvasState::adoptHandOver(const PendingRects &handOver)
{
    if (handOver.rects.size() <= m_aiRects.size())
        return false;
    _initAiRects(handOver);
    if (m_listener) {
        for (const PageRect &rect : std::as_const(m_aiRects))
            m_listener(rect, QString(), true);
    }
    emit changed();
    return true;
}

void ManualRedactionCanvasState::_initAiRects(const PendingRects &handOver)
{
    const qsizetype n = handOver.rects.size();
    if (n == 0)
        return;
    m_aiRects = handOver.rects;
    // Labels are padded so the parallel lists stay aligned for later appends.
    _aiLabels = handOver.labels.mid(0, n);
    while (_aiLabels.size() < n)
        _aiLabels.append(QString());
    _aiSources = QStringList(n, QString());
    _aiAngles.clear();
    for (qsizetype i = 0; i < n; ++i)
        _aiAngles.append(i < handOver.angles.size() ? handOver.angles[i] : 0.0);
    _aiEnabled = QList<bool>(n, true);
    // No listener is installed yet: the engine hears these when it installs its own.
    _checkInvariants();
}

int ManualRedactionCanvasState::addAdHocRects(const QList<PageRect> &rects, const QStringList &labels,
                                              const QList<double> &angles, const QString &source)
{
    int added = 0;
    int reEnabled = 0;
    for (qsizetype k = 0; k < rects.size(); ++k) {
        const PageRect &rect = rects[k];
        const qsizetype l = m_aiRects.indexOf(rect);
        if (l < 0) {
            m_aiRects.append(rect);
            _aiLabels.append(k < labels.size() ? labels[k] : QString());
            _aiSources.append(source);
            _aiAngles.append(k < angles.size() ? angles[k] : 0.0);
            _aiEnabled.append(true);
            ++added;
            if (m_listener)
                m_listener(rect, source, true);
        } else if (!_aiEnabled[l]) {
            if (m_hooks.isAiRectRemoved && m_hooks.isAiRectRemoved(m_pageIndex, rect))
                continue;
            _setAiEnabled(int(l), true);
            ++reEnabled;
        }
    }
    _checkInvariants();
    if (added + reEnabled > 0)
        emit changed();
    return added + reEnabled;
}

// Sets one flag and tells the listener. A rectangle handed over twice sits on the canvas twice;
// it is reported off only when no enabled copy is left.
bool ManualRedactionCanvasState::_setAiEnabled(int index, bool enabled)
{
    if (_aiEnabled[index] == enabled)
        return false;
    _aiEnabled[index] = enabled;
    if (m_listener && (enabled || !isAiRectEnabled(m_aiRects[index])))
        m_listener(m_aiRects[index], _aiSources[index], enabled);
    return true;
}

int ManualRedactionCanvasState::_toggleWhere(const LabelMatch &matches, bool enabled, QSet<QString> &changedLabels)
{
    int count = 0;
    for (qsizetype j = 0; j < m_aiRects.size(); ++j) {
        if (!matches(_aiLabels[j]) || _aiEnabled[j] == enabled)
            continue;
        _setAiEnabled(int(j), enabled);
        changedLabels.insert(_aiLabels[j]);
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
        if (std::any_of(_aiLabels.cbegin(), _aiLabels.cend(), matches))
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
    for (qsizetype j = 0; j + 1 < _aiLabels.size(); ++j) {
        const QString label = _aiLabels[j].toLower();
        if (!label.contains(t) || !(label.contains(QLatin1Char(':')) || label.size() < 30))
            continue;
        if (_setAiEnabled(int(j + 1), enabled)) {
            changedLabels.insert(_aiLabels[j + 1]);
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
    for (qsizetype i = 0; i < m_aiRects.size(); ++i) {
        if (_aiEnabled[i] && !isAiRemovedAt(int(i)))
            active.append(m_aiRects[i]);
    }
    return active;
}

QList<double> ManualRedactionCanvasState::activeAiAngles() const
{
    QList<double> angles;
    for (qsizetype i = 0; i < m_aiRects.size(); ++i) {
        if (_aiEnabled[i] && !isAiRemovedAt(int(i)))
            angles.append(_aiAngles[i]);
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
    for (qsizetype i = 0; i < m_aiRects.size(); ++i) {
        if (_aiEnabled[i] && m_aiRects[i] == rect)
            return true;
    }
    return false;
}

void ManualRedactionCanvasState::setAiRectListener(AiRectListener listener)
{
    m_listener = std::move(listener);
    if (!m_listener)
        return;
    for (qsizetype i = 0; i < m_aiRects.size(); ++i) {
        if (_aiEnabled[i])
            m_listener(m_aiRects[i], _aiSources[i], true);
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
    if (m_aiRects.isEmpty())
        return;
    m_haptics->mediumImpact();
    for (qsizetype i = 0; i < m_aiRects.size(); ++i)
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
    if (m_hooks.onAiRectRemoved)
        m_hooks.onAiRectRemoved(m_pageIndex, rect);
}

void ManualRedactionCanvasState::_reportAiRestored(const PageRect &rect)
{
    if (m_hooks.onAiRectRestored)
        m_hooks.onAiRectRestored(m_pageIndex, rect);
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
    Q_ASSERT(_aiEnabled.size() == m_aiRects.size() && _aiLabels.size() == m_aiRects.size() &&
             _aiSources.size() == m_aiRects.size() && _aiAngles.size() == m_aiRects.size());
    for (int index : _removedDrawnIndexes)
        Q_ASSERT(index >= 0 && index < m_drawnRects.size());
#endif
}

} // namespace quendral
