#include "detection/copilot_bridge.h"

#include "services/log_categories.h"

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

template <typename T> T entryOr(const QList<T> &list, int index, T fallback = {})
{
    return index >= 0 && index < list.size() ? list.at(index) : fallback;
}

bool hasNonFinite(const QList<OcrElement> &elements)
{
    return std::any_of(elements.cbegin(), elements.cend(),
                       [](const OcrElement &e) { return !isFinite(e.rect) || !std::isfinite(e.angle); });
}

// A box with a non-finite angle is still covered, unturned.
OcrElement withFiniteAngle(OcrElement element)
{
    if (!std::isfinite(element.angle))
        element.angle = 0;
    return element;
}

struct CleanPage {
    QList<OcrElement> words;
    QList<OcrElement> lines;
    int droppedWords = 0;
    int droppedLines = 0;
};

// Drops elements that have a non-finite coordinate. Words keep naming their own line: indexes
// are renumbered past a dropped line, and a word of a dropped line loses its line.
CleanPage cleanPage(const QList<OcrElement> &words, const QList<OcrElement> &lines)
{
    if (!hasNonFinite(words) && !hasNonFinite(lines))
        return {words, lines, 0, 0};

    CleanPage clean;
    QList<int> newLineIndex(lines.size(), -1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isFinite(lines[i].rect)) {
            ++clean.droppedLines;
            continue;
        }
        newLineIndex[i] = int(clean.lines.size());
        clean.lines.append(withFiniteAngle(lines[i]));
    }
    for (const OcrElement &word : words) {
        if (!isFinite(word.rect)) {
            ++clean.droppedWords;
            continue;
        }
        OcrElement kept = withFiniteAngle(word);
        if (kept.lineIndex && *kept.lineIndex >= 0 && *kept.lineIndex < lines.size()) {
            const int mapped = newLineIndex[*kept.lineIndex];
            if (mapped >= 0) {
                kept.lineIndex = mapped;
            } else {
                kept.lineIndex.reset();
                kept.charStart.reset();
                kept.charEnd.reset();
            }
        }
        clean.words.append(kept);
    }
    return clean;
}

} // namespace

CopilotBridge::CopilotBridge(AiService *aiService, QObject *parent) : QObject(parent), m_aiService(aiService) {}

CopilotBridge::~CopilotBridge() = default;

void CopilotBridge::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void CopilotBridge::setProgressText(const QString &text)
{
    if (m_progressText == text)
        return;
    m_progressText = text;
    emit progressTextChanged(text);
}

void CopilotBridge::setProgressLabel(const QString &text)
{
    if (m_progressLabel == text)
        return;
    m_progressLabel = text;
    emit progressLabelChanged(text);
}

// --- Per-page inputs ---

void CopilotBridge::setPages(const QList<Page> &pages)
{
    m_pages.clear();
    m_pages.reserve(pages.size());
    int droppedWords = 0;
    int droppedLines = 0;
    for (const Page &given : pages) {
        CleanPage clean = cleanPage(given.words, given.lines);
        Page page = given;
        page.words = std::move(clean.words);
        page.lines = std::move(clean.lines);
        m_pages.append(std::move(page));
        droppedWords += clean.droppedWords;
        droppedLines += clean.droppedLines;
    }
    if (droppedWords > 0 || droppedLines > 0)
        qCWarning(lcDetection).noquote() << "CopilotBridge: ignored" << droppedWords << "words and" << droppedLines
                                         << "lines with a non-finite coordinate";
    // A black-out over a turned word or line is turned with it; a line overrides an equal word.
    for (qsizetype page = 0; page < m_pages.size(); ++page) {
        for (const QList<OcrElement> *elements : {&m_pages.at(page).words, &m_pages.at(page).lines}) {
            for (const OcrElement &element : *elements) {
                if (element.angle != 0)
                    m_rectAngles.insert(RectKey{int(page), element.rect}, element.angle);
            }
        }
    }
}

void CopilotBridge::setWorkspaceKeys(const QList<WorkspaceKey> &keys)
{
    m_workspaceKeys = keys;
}

void CopilotBridge::setCanvasKeys(const QList<CanvasKey> &keys)
{
    m_canvasKeys = keys;
    _attachCanvases();
}

QString CopilotBridge::pageText(int page) const
{
    return entryOr(m_pages, page).text;
}

QList<OcrElement> CopilotBridge::pageWords(int page) const
{
    return entryOr(m_pages, page).words;
}

QList<OcrElement> CopilotBridge::pageLines(int page) const
{
    return entryOr(m_pages, page).lines;
}

std::optional<QString> CopilotBridge::pageImagePath(int page) const
{
    const QString path = entryOr(m_pages, page).imagePath;
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QList<QList<OcrElement>> CopilotBridge::_allPageWords() const
{
    QList<QList<OcrElement>> words;
    for (const Page &page : m_pages)
        words.append(page.words);
    return words;
}

QList<QList<OcrElement>> CopilotBridge::_allPageLines() const
{
    QList<QList<OcrElement>> lines;
    for (const Page &page : m_pages)
        lines.append(page.lines);
    return lines;
}

RedactionCanvas *CopilotBridge::canvasAt(int page) const
{
    return entryOr(m_canvasKeys, page).data();
}

// --- Canvas mirror ---

void CopilotBridge::_attachCanvases()
{
    const quint64 generation = m_documentGeneration;
    const QPointer<CopilotBridge> self(this);
    for (qsizetype page = 0; page < m_canvasKeys.size(); ++page) {
        RedactionCanvas *canvas = m_canvasKeys[page].data();
        if (!canvas)
            continue;
        canvas->setAiRectListener([self, page = int(page), canvas, generation](const PageRect &rect,
                                                                               const QString &category, bool enabled) {
            if (self)
                self->_onCanvasAiRect(page, canvas, generation, rect, category, enabled);
        });
    }
}

// What a canvas shows enabled is what export writes for its page.
void CopilotBridge::_onCanvasAiRect(int page, const RedactionCanvas *canvas, quint64 generation, const PageRect &rect,
                                    const QString &category, bool enabled)
{
    // A canvas of a closed document, or one no longer keyed for this page, speaks for nothing.
    if (generation != m_documentGeneration || canvasAt(page) != canvas || !isFinite(rect))
        return;
    if (enabled) {
        if (!category.isEmpty())
            _tagWithoutRecording(page, rect, category);
        _recordExportRect(page, rect);
    } else {
        auto it = m_exportRects.find(page);
        if (it != m_exportRects.end())
            it->remove(rect);
    }
}

// --- Queries and store operations ---

bool CopilotBridge::hasActiveDocument() const
{
    if (!m_pages.isEmpty())
        return true;
    return std::any_of(m_canvasKeys.cbegin(), m_canvasKeys.cend(), [](const CanvasKey &key) { return !key.isNull(); });
}

PendingRects CopilotBridge::consumePendingRects(int page)
{
    PendingRects result;
    const QList<PendingRect> pending = m_pendingRects.take(page);
    for (const PendingRect &p : pending) {
        result.rects.append(p.rect);
        result.labels.append(p.text);
    }
    result.angles = _anglesFor(page, result.rects);
    return result;
}

QList<double> CopilotBridge::_anglesFor(int page, const QList<PageRect> &rects) const
{
    QList<double> angles;
    angles.reserve(rects.size());
    for (const PageRect &rect : rects)
        angles.append(_angleForRect(page, rect));
    return angles;
}

double CopilotBridge::_angleForRect(int page, const PageRect &rect) const
{
    return m_rectAngles.value(RectKey{page, rect}, 0.0);
}

bool CopilotBridge::isRectRemoved(int page, const PageRect &rect) const
{
    return m_removedRectKeys.contains(RectKey{page, rect});
}

void CopilotBridge::removeRect(int page, const PageRect &rect)
{
    if (isFinite(rect))
        m_removedRectKeys.insert(RectKey{page, rect});
}

void CopilotBridge::restoreRect(int page, const PageRect &rect)
{
    m_removedRectKeys.remove(RectKey{page, rect});
}

void CopilotBridge::clearExportRectsForPage(int page)
{
    m_exportRects.remove(page);
    m_clearedPageSet.insert(page);
}

QList<int> CopilotBridge::incompletePages() const
{
    QList<int> pages;
    if (!m_redactAllStarted)
        return pages;
    for (auto it = m_pageFinished.cbegin(); it != m_pageFinished.cend(); ++it) {
        if (!it.value())
            pages.append(it.key());
    }
    return pages;
}

qsizetype CopilotBridge::exportRectCount(int page) const
{
    const auto it = m_exportRects.constFind(page);
    return it == m_exportRects.cend() ? 0 : it->size();
}

ExportRects CopilotBridge::getExportRects(int page) const
{
    QList<PageRect> combined;
    const auto set = m_exportRects.constFind(page);
    if (set != m_exportRects.cend())
        combined = set->values();
    for (const PendingRect &p : m_pendingRects.value(page)) {
        if (set == m_exportRects.cend() || !set->contains(p.rect))
            combined.append(p.rect);
    }

    ExportRects result;
    int removed = 0;
    for (const PageRect &rect : std::as_const(combined)) {
        const RectKey key{page, rect};
        if (m_removedRectKeys.contains(key)) {
            ++removed;
            continue;
        }
        result.rects.append(rect);
        result.angles.append(m_rectAngles.value(key, 0.0));
    }
    if (removed > 0)
        qCDebug(lcDetection).noquote() << QStringLiteral("[EXPORT] page %1: %2 detected, %3 user-removed, %4 exported")
                                              .arg(page)
                                              .arg(combined.size())
                                              .arg(removed)
                                              .arg(result.rects.size());
    return result;
}

ExportRectsWithMeta CopilotBridge::getExportRectsWithMeta(int page) const
{
    const ExportRects plain = getExportRects(page);
    ExportRectsWithMeta result;
    result.angles = plain.angles;
    result.rects = plain.rects;
    for (const PageRect &rect : plain.rects) {
        const RectKey key{page, rect};
        result.categories.append(m_rectCategories.value(key, QStringLiteral("unclassified")));
        result.sources.append(m_rectSources.value(key, QStringLiteral("auto")));
    }
    return result;
}

void CopilotBridge::tagManualRects(int page, const QList<PageRect> &rects)
{
    const QString manual = QStringLiteral("manual");
    for (const PageRect &rect : rects) {
        if (!isFinite(rect))
            continue;
        const RectKey key{page, rect};
        if (!m_rectCategories.contains(key))
            m_rectCategories.insert(key, manual);
        if (!m_rectSources.contains(key))
            m_rectSources.insert(key, manual);
    }
}

QCoro::Task<void> CopilotBridge::writeTally(QList<int> pages, QList<QList<PageRect>> rectsPerPage, qint64 outputBytes,
                                            QString outputPath)
{
    Q_UNUSED(pages);
    Q_UNUSED(rectsPerPage);
    Q_UNUSED(outputBytes);
    Q_UNUSED(outputPath);
    co_return;
}

std::optional<QString> CopilotBridge::rectCategory(int page, const PageRect &rect) const
{
    const auto it = m_rectCategories.constFind(RectKey{page, rect});
    return it == m_rectCategories.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> CopilotBridge::rectSource(int page, const PageRect &rect) const
{
    const auto it = m_rectSources.constFind(RectKey{page, rect});
    return it == m_rectSources.cend() ? std::nullopt : std::optional<QString>(*it);
}

// --- Recording and tagging ---

void CopilotBridge::_recordExportRect(int page, const PageRect &rect)
{
    m_exportRects[page].insert(rect);
}

void CopilotBridge::_tagWithoutRecording(int page, const PageRect &rect, const QString &category)
{
    const RectKey key{page, rect};
    if (!m_rectCategories.contains(key))
        m_rectCategories.insert(key, category);
    if (!m_rectSources.contains(key))
        m_rectSources.insert(key, QStringLiteral("auto"));
}

void CopilotBridge::_tagRect(int page, const PageRect &rect, const QString &category)
{
    _tagWithoutRecording(page, rect, category);
    _recordExportRect(page, rect);
}

void CopilotBridge::_tagRects(int page, const QList<PageRect> &rects, const QString &category)
{
    for (const PageRect &rect : rects)
        _tagRect(page, rect, category);
}

// --- Placing ---

int CopilotBridge::placeFoundRects(int page, const QList<FoundRect> &found, const QString &category,
                                   QStringList *placedTexts)
{
    QList<PageRect> rects;
    QStringList texts;
    for (const FoundRect &f : found) {
        if (!isFinite(f.rect))
            continue;
        rects.append(f.rect);
        texts.append(f.text);
    }
    if (rects.isEmpty())
        return 0;

    if (RedactionCanvas *canvas = canvasAt(page)) {
        // The canvas's listener records what it switches on; of the rest only what it still
        // shows enabled is recorded, so a rectangle the user removed and then had switched off
        // cannot come back in the PDF alone when it is restored.
        const int placed = canvas->addAdHocRects(rects, texts, _anglesFor(page, rects), category);
        for (const PageRect &rect : std::as_const(rects)) {
            _tagWithoutRecording(page, rect, category);
            if (canvas->isAiRectEnabled(rect))
                _recordExportRect(page, rect);
        }
        if (placedTexts && placed > 0)
            placedTexts->append(texts);
        return placed;
    }

    // Compared with the list as it stood before this batch: a rectangle found twice in one
    // batch is parked and counted twice.
    QList<PendingRect> &pending = m_pendingRects[page];
    QSet<PageRect> before;
    for (const PendingRect &p : std::as_const(pending))
        before.insert(p.rect);
    int appended = 0;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (before.contains(rects[i]))
            continue;
        pending.append(PendingRect{rects[i], texts[i]});
        _tagRect(page, rects[i], category);
        if (placedTexts)
            placedTexts->append(texts[i]);
        ++appended;
    }
    return appended;
}

// --- Resets ---

void CopilotBridge::beginRedactAllRun()
{
    m_rectCategories.clear();
    m_rectSources.clear();
    m_exportRects.clear();
    m_pendingRects.clear();
    m_pageFinished.clear();
    m_removedRectKeys.clear();
    m_clearedPageSet.clear();
    m_redactAllStarted = true;
    m_pass.nerStoppedEarly = false;
    for (qsizetype page = 0; page < m_pages.size(); ++page)
        m_pageFinished.insert(int(page), false);
    // The canvases keep their bars; listening anew records what they show enabled.
    _attachCanvases();
}

void CopilotBridge::finishRedactAllRun()
{
    for (auto it = m_pageFinished.begin(); it != m_pageFinished.end(); ++it)
        it.value() = true;
}

void CopilotBridge::resetForNewDocument()
{
    ++m_documentGeneration;
    m_rectCategories.clear();
    m_rectSources.clear();
    m_rectAngles.clear();
    m_exportRects.clear();
    m_pendingRects.clear();
    m_pageFinished.clear();
    m_removedRectKeys.clear();
    m_clearedPageSet.clear();
    m_pass.stitchedLines.clear();
    m_pass.collisionPages.clear();
    m_pass.completenessWarnings.clear();
    m_pass.lastInference.reset();
    m_redactAllStarted = false;

    m_pages.clear();
    m_workspaceKeys.clear();
    m_canvasKeys.clear();

    // A command still suspended on the old document stops when it resumes; the next document
    // must not wait for it.
    setBusy(false);
    setProgressText(QString());
    setProgressLabel(QString());
}

} // namespace quendral
