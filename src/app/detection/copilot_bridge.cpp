/*
 * Holds a document's OCR pages and feeds found rectangles into its black-out store. Incoming pages
 * are first stripped of elements whose coordinates are not finite, and the angles of turned
 * elements are remembered by page and rectangle. Placing looks those angles up again, so a box
 * gets the turn of the word or line it covers. A separate per-page finished flag tracks a run over
 * the whole document. Reset for a new document before handing over its pages, because the reset
 * discards pages, angles and store together.
 */
#include "detection/copilot_bridge.h"

#include "services/entity_kinds.h"
#include "services/log_categories.h"

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

// Returns a copy, so the page getters can read a member of the result directly. A negative or too
// large index gives a default-constructed entry, which is why they need no range check of their
// own.
template <typename T> T entryOr(const QList<T> &list, int index, T fallback = {})
{
    return index >= 0 && index < list.size() ? list.at(index) : fallback;
}

// A bad angle counts as well as a bad rectangle, since either one means cleanPage has to rebuild
// the lists.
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

// One page's surviving elements; setPages adds up the two counts over all pages to log a single
// warning.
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
    // With nothing to repair the lists are handed back as they are; Qt's implicit sharing makes
    // that cheap.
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
        // The bounds test guards the lookup in the map; a word without a line index skips the
        // renumbering.
        if (kept.lineIndex && *kept.lineIndex >= 0 && *kept.lineIndex < lines.size()) {
            const int mapped = newLineIndex[*kept.lineIndex];
            if (mapped >= 0) {
                kept.lineIndex = mapped;
            } else {
                // The character range is cleared with the line index, so no range is left behind
                // without its line.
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
    // An equal value returns early, so the signal reports real changes only. The member is set
    // before the emit, so a slot that reads the property sees the new value.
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
        // Words go first because QHash::insert replaces the value of an equal key, which lets the
        // line's angle win.
        for (const QList<OcrElement> *elements : {&m_pages.at(page).words, &m_pages.at(page).lines}) {
            for (const OcrElement &element : *elements) {
                // Upright elements are not stored, as _angleForRect answers 0 for a missing key.
                // An upright line therefore leaves the angle of a turned word with the same
                // rectangle in place.
                if (element.angle == 0)
                    continue;
                m_elementAngles.insert(RectKey{int(page), element.rect}, element.angle);
                m_store->turn(int(page), element.rect, element.angle);
            }
        }
    }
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

bool CopilotBridge::hasActiveDocument() const
{
    return !m_pages.isEmpty();
}

QList<Redaction> CopilotBridge::getExportRectsWithMeta(int page) const
{
    // The default tags are filled in on a local list, so the store's own boxes keep their empty
    // ones.
    QList<Redaction> blackouts = m_store->blackouts(page);
    for (Redaction &box : blackouts) {
        if (box.category.isEmpty())
            box.category = tally_key::unclassified;
        if (box.source.isEmpty())
            box.source = QStringLiteral("auto");
    }
    return blackouts;
}

double CopilotBridge::_angleForRect(int page, const PageRect &rect) const
{
    return m_elementAngles.value(RectKey{page, rect}, 0.0);
}

QList<int> CopilotBridge::incompletePages() const
{
    QList<int> pages;
    // Before a run has started, an empty list means "nothing to report", not "all pages finished".
    if (!m_redactAllStarted)
        return pages;
    for (auto it = m_pageFinished.cbegin(); it != m_pageFinished.cend(); ++it) {
        if (!it.value())
            pages.append(it.key());
    }
    return pages;
}

// --- Placing ---

int CopilotBridge::placeFoundRects(int page, const QList<FoundRect> &found, const QString &category,
                                   QStringList *placedTexts)
{
    QList<Redaction> boxes;
    QStringList texts;
    for (const FoundRect &f : found) {
        // Skipped before either list grows, so boxes and texts stay in step.
        if (!isFinite(f.rect))
            continue;
        Redaction box;
        box.page = page;
        box.rect = f.rect;
        box.text = f.text;
        box.category = category;
        box.angle = _angleForRect(page, f.rect);
        boxes.append(box);
        texts.append(f.text);
    }
    if (boxes.isEmpty())
        return 0;
    const int placed = m_store->place(page, boxes);
    // Texts are appended, so a caller can collect them over several pages in one list.
    if (placedTexts && placed > 0)
        placedTexts->append(texts);
    return placed;
}

// --- Resets ---

void CopilotBridge::beginRedactAllRun()
{
    m_store->beginRun();
    m_pageFinished.clear();
    m_redactAllStarted = true;
    m_pass.nerStoppedEarly = false;
    for (qsizetype page = 0; page < m_pages.size(); ++page)
        m_pageFinished.insert(int(page), false);
}

// Until this is called, incompletePages keeps listing the run's pages, so a run that stops early
// stays visible as unfinished.
void CopilotBridge::finishRedactAllRun()
{
    for (auto it = m_pageFinished.begin(); it != m_pageFinished.end(); ++it)
        it.value() = true;
}

// The state is cleared before the busy and progress signals go out, so their slots already find an
// engine without a document.
void CopilotBridge::resetForNewDocument()
{
    ++m_documentGeneration;
    // The store is replaced, not emptied: whoever holds the old one through storeHandle keeps the
    // old document's black-outs.
    m_store = std::make_shared<RedactionStore>();
    m_pageFinished.clear();
    m_pass.stitchedLines.clear();
    m_pass.collisionPages.clear();
    m_pass.completenessWarnings.clear();
    m_pass.lastInference.reset();
    m_redactAllStarted = false;

    m_pages.clear();
    m_elementAngles.clear();

    // A command still suspended on the old document stops when it resumes; the next document
    // must not wait for it.
    setBusy(false);
    setProgressText(QString());
    setProgressLabel(QString());
}

} // namespace quendral
