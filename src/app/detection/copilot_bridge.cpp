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
                    m_store->setAngle(int(page), element.rect, element.angle);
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
    const QList<CanvasKey> previous = std::exchange(m_canvasKeys, keys);
    _attachCanvases(previous);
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

// --- The store's front ---

void CopilotBridge::_attachCanvases(const QList<CanvasKey> &previous)
{
    // A canvas no longer keyed for its page speaks for nothing.
    for (qsizetype page = 0; page < previous.size(); ++page) {
        RedactionCanvas *canvas = previous[page].data();
        if (canvas && canvas != canvasAt(int(page)))
            canvas->attachStore(nullptr, int(page));
    }
    for (qsizetype page = 0; page < m_canvasKeys.size(); ++page) {
        if (RedactionCanvas *canvas = m_canvasKeys[page].data())
            canvas->attachStore(m_store, int(page));
    }
}

bool CopilotBridge::hasActiveDocument() const
{
    if (!m_pages.isEmpty())
        return true;
    return std::any_of(m_canvasKeys.cbegin(), m_canvasKeys.cend(), [](const CanvasKey &key) { return !key.isNull(); });
}

PendingRects CopilotBridge::consumePendingRects(int page)
{
    return m_store->takeParked(page);
}

QList<double> CopilotBridge::_anglesFor(int page, const QList<PageRect> &rects) const
{
    return m_store->angles(page, rects);
}

double CopilotBridge::_angleForRect(int page, const PageRect &rect) const
{
    return m_store->angle(page, rect);
}

bool CopilotBridge::isRectRemoved(int page, const PageRect &rect) const
{
    return m_store->isRemoved(page, rect);
}

void CopilotBridge::removeRect(int page, const PageRect &rect)
{
    m_store->remove(page, rect);
}

void CopilotBridge::restoreRect(int page, const PageRect &rect)
{
    m_store->restore(page, rect);
}

void CopilotBridge::clearExportRectsForPage(int page)
{
    m_store->clearPage(page);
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
    return m_store->listedCount(page);
}

ExportRects CopilotBridge::getExportRects(int page) const
{
    return m_store->exportRects(page);
}

int CopilotBridge::removedExportRectCount(int page) const
{
    return m_store->removedCount(page);
}

ExportRectsWithMeta CopilotBridge::getExportRectsWithMeta(int page) const
{
    return m_store->exportRectsWithMeta(page);
}

void CopilotBridge::tagManualRects(int page, const QList<PageRect> &rects)
{
    const QString manual = QStringLiteral("manual");
    for (const PageRect &rect : rects)
        m_store->tag(page, rect, manual, manual);
}

std::optional<QString> CopilotBridge::rectCategory(int page, const PageRect &rect) const
{
    return m_store->category(page, rect);
}

std::optional<QString> CopilotBridge::rectSource(int page, const PageRect &rect) const
{
    return m_store->source(page, rect);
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
        // The canvas records in the store what it switches on; of the rest only what it still
        // shows enabled is listed, so a rectangle the user removed and then had switched off
        // cannot come back in the PDF alone when it is restored.
        const int placed = canvas->addAdHocRects(rects, texts, _anglesFor(page, rects), category);
        for (const PageRect &rect : std::as_const(rects)) {
            m_store->tag(page, rect, category, QStringLiteral("auto"));
            if (canvas->isAiRectEnabled(rect))
                m_store->list(page, rect);
        }
        if (placedTexts && placed > 0)
            placedTexts->append(texts);
        return placed;
    }

    // Compared with the list as it stood before this batch: a rectangle found twice in one
    // batch is parked and counted twice.
    const QSet<PageRect> before = m_store->parkedRects(page);
    int appended = 0;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (before.contains(rects[i]))
            continue;
        m_store->park(page, rects[i], texts[i], category);
        if (placedTexts)
            placedTexts->append(texts[i]);
        ++appended;
    }
    return appended;
}

// --- Resets ---

void CopilotBridge::_resetForRedactAllRun()
{
    m_store->beginRun();
    m_pageFinished.clear();
    m_redactAllStarted = true;
    m_pass.nerStoppedEarly = false;
    for (qsizetype page = 0; page < m_pages.size(); ++page)
        m_pageFinished.insert(int(page), false);
}

void CopilotBridge::beginRedactAllRun()
{
    _resetForRedactAllRun();
    // The canvases keep their bars; binding them anew lists what they show enabled.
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
    for (qsizetype page = 0; page < m_canvasKeys.size(); ++page) {
        if (RedactionCanvas *canvas = m_canvasKeys[page].data())
            canvas->attachStore(nullptr, int(page));
    }
    m_store = std::make_shared<RedactionStore>();
    m_pageFinished.clear();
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
