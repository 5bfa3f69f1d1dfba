// The review: whether a text can still be read on the pages as export would write them. Each
// examined page is composed with its active black-outs, recognised again and searched.
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/reply_texts.h"
#include "detection/review_page.h"
#include "detection/ecma_text.h"
#include "detection/ocr_word_clean.h"
#include "detection/text_target.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"
#include "services/ocr/ocr_service.h"
#include "base/temp_folder.h"
#include "services/worker_pool.h"

#include <QCoroFuture>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace quendral {

namespace {

// Every run of white space as one blank, so a text that OCR broke over two lines is found.
QString foldWhiteSpace(const QString &text)
{
    static const QRegularExpression runs = ecmaRegex(QStringLiteral("\\s+"));
    QString folded = text;
    folded.replace(runs, QStringLiteral(" "));
    return folded;
}

QString joinedPages(const QList<int> &pages)
{
    QStringList numbers;
    for (int page : pages)
        numbers << QString::number(page);
    return numbers.join(QStringLiteral(", "));
}

QString pagesPhrase(const QList<int> &pages)
{
    return QStringLiteral(" page") + (pages.size() > 1 ? QStringLiteral("s") : QString()) + QLatin1Char(' ')
           + joinedPages(pages);
}

// One word of the target that can still be read, and the pages it was read on.
struct VisibleWord {
    QString typed;
    QList<int> pages;
};

QString reviewReply(const QString &target, const QList<int> &found, const QList<VisibleWord> &parts,
                    const QList<int> &unchecked, int examined)
{
    const QString quoted = QLatin1Char('"') + target + QLatin1Char('"');
    QString reply;
    if (examined == 0) {
        reply = reply_text::warningMark + QLatin1Char(' ') + quoted + QStringLiteral(" could not be checked: no page was examined.");
    } else if (found.isEmpty()) {
        reply = QStringLiteral("\u2705 ") + quoted
                + QStringLiteral(" appears fully redacted. OCR could not detect it in the redacted document.");
    } else {
        reply = reply_text::warningMark + QLatin1Char(' ') + quoted + QStringLiteral(" may still be visible on")
                + pagesPhrase(found);
        // Part of the text readable is no hidden text: say which words, and where.
        if (!parts.isEmpty()) {
            QStringList named;
            for (const VisibleWord &part : parts)
                named << QLatin1Char('"') + part.typed + QLatin1Char('"') + QStringLiteral(" on") + pagesPhrase(part.pages);
            reply += QStringLiteral(": ") + named.join(QStringLiteral("; "));
        }
        reply += QStringLiteral(". Please review and add manual redaction if needed.");
    }
    // A page that was not looked at must not pass for a clean one.
    if (!unchecked.isEmpty())
        reply += QStringLiteral("\nNot checked:") + pagesPhrase(unchecked) + QLatin1Char('.');
    return reply;
}

// The cleaned words of a re-read page, as redact cleans OCR words.
QSet<QString> cleanedWordsOf(const QString &text)
{
    QSet<QString> words;
    for (const QString &piece : ecmaSplitOnWhiteSpace(text)) {
        const QString cleaned = _cleanOcrWord(piece);
        if (!cleaned.isEmpty())
            words.insert(cleaned);
    }
    return words;
}

} // namespace

void CopilotBridge::setOcrMessenger(std::shared_ptr<BinaryMessenger> messenger)
{
    m_ocrMessenger = std::move(messenger);
}

QCoro::Task<IntentResult> CopilotBridge::_executeReview(RedactionIntent intent, ProgressCallback onProgress)
{
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    const QString target = intent.target();
    const QString needle = foldWhiteSpace(target.toLower().trimmed());
    // The text counts as visible where any one of its words can be read, not only all of it.
    const TextTarget words(target);
    QList<VisibleWord> visibleWords(words.words().size());
    for (qsizetype i = 0; i < visibleWords.size(); ++i)
        visibleWords[i].typed = words.typedWords().at(i);
    const OcrService ocr = m_ocrMessenger ? OcrService(m_ocrMessenger) : OcrService();
    QList<int> found;
    QList<int> unchecked;
    int examined = 0;

    const qsizetype pageTotal = m_pages.size();
    for (int p = 0; p < pageTotal; ++p) {
        _throwIfStopped(self, generation);
        const std::optional<QString> path = self->pageImagePath(p);
        if (!path) {
            unchecked << p + 1;
            continue;
        }
        // What export would burn in.
        const QList<Redaction> blackouts = self->getExportRects(p);

        // Reading a page again takes seconds: the chat says which one.
        if (onProgress)
            onProgress(p + 1, int(pageTotal), QStringLiteral("Reading page %1 of %2 again…").arg(p + 1).arg(pageTotal));
        const QString imagePath = *path;
        QFuture<ReviewPage> composing =
            QtConcurrent::run(&workerPool(), [imagePath, blackouts] { return composeReviewPage(imagePath, blackouts); });
        const ReviewPage page = co_await composing;
        _throwIfStopped(self, generation);
        if (!page.failure.isEmpty())
            throw DetectionError(page.failure);
        if (page.png.isEmpty()) {
            unchecked << p + 1;
            continue;
        }

        // Created exclusively in the private folder; a failed write leaves no file.
        const QString file =
            TempFolder::instance().writeFile(QStringLiteral("quendral_review_"), QStringLiteral(".png"), page.png);
        OcrResult result;
        try {
            QCoro::Task<OcrResult> reading = ocr.extractText(file);
            result = co_await std::move(reading);
        } catch (...) {
            QFile::remove(file);
            throw;
        }
        QFile::remove(file);
        _throwIfStopped(self, generation);

        ++examined;
        const bool whole = needle.isEmpty() || foldWhiteSpace(result.fullText.toLower()).contains(needle);
        const QSet<QString> read = cleanedWordsOf(result.fullText);
        bool some = false;
        for (qsizetype i = 0; i < visibleWords.size(); ++i) {
            if (words.counts(i) && (whole || read.contains(words.words().at(i)))) {
                visibleWords[i].pages << p + 1;
                some = true;
            }
        }
        if (whole || some)
            found << p + 1;
    }

    qCDebug(lcDetection).noquote() << QStringLiteral("CopilotBridge: review examined %1 of %2 pages, found on %3")
                                          .arg(examined)
                                          .arg(pageTotal)
                                          .arg(found.size());
    // Each visible word is named unless every counted word shows wherever the text does.
    QList<VisibleWord> parts;
    bool everywhere = true;
    for (qsizetype i = 0; i < visibleWords.size(); ++i) {
        if (!words.counts(i))
            continue;
        if (visibleWords[i].pages != found)
            everywhere = false;
        if (!visibleWords[i].pages.isEmpty())
            parts << visibleWords[i];
    }
    if (everywhere)
        parts.clear();
    co_return IntentResult{reviewReply(target, found, parts, unchecked, examined), target, {}};
}

} // namespace quendral
