// The review: whether a text can still be read on the pages as export would write them. Each
// examined page is composed with its active black-outs, recognised again and searched.
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/reply_texts.h"
#include "detection/review_page.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"
#include "services/ocr/ocr_service.h"
#include "services/temp_folder.h"
#include "services/worker_pool.h"

#include <QCoroFuture>
#include <QFile>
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

QString reviewReply(const QString &target, const QList<int> &found, const QList<int> &unchecked, int examined)
{
    const QString quoted = QLatin1Char('"') + target + QLatin1Char('"');
    QString reply;
    if (examined == 0)
        reply = reply_text::warningMark + QLatin1Char(' ') + quoted + QStringLiteral(" could not be checked: no page was examined.");
    else if (found.isEmpty())
        reply = QStringLiteral("\u2705 ") + quoted
                + QStringLiteral(" appears fully redacted. OCR could not detect it in the redacted document.");
    else
        reply = reply_text::warningMark + QLatin1Char(' ') + quoted + QStringLiteral(" may still be visible on")
                + pagesPhrase(found)
                + QStringLiteral(". Please review and add manual redaction if needed.");
    // A page that was not looked at must not pass for a clean one.
    if (!unchecked.isEmpty())
        reply += QStringLiteral("\nNot checked:") + pagesPhrase(unchecked) + QLatin1Char('.');
    return reply;
}

} // namespace

void CopilotBridge::setOcrMessenger(std::shared_ptr<BinaryMessenger> messenger)
{
    m_ocrMessenger = std::move(messenger);
}

QCoro::Task<IntentResult> CopilotBridge::_executeReview(RedactionIntent intent)
{
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    const QString target = intent.target();
    const QString needle = foldWhiteSpace(target.toLower().trimmed());
    const OcrService ocr = m_ocrMessenger ? OcrService(m_ocrMessenger) : OcrService();
    QList<int> found;
    QList<int> unchecked;
    int examined = 0;

    const qsizetype pageTotal = m_pageImagePaths.size();
    for (int p = 0; p < pageTotal; ++p) {
        _throwIfStopped(self, generation);
        const std::optional<QString> path = self->pageImagePath(p);
        RedactionCanvas *canvas = self->canvasAt(p);
        if (!path || !canvas) {
            unchecked << p + 1;
            continue;
        }
        // The black-outs as the page shows them now: what export would burn in.
        QList<PageRect> rects = canvas->activeAiRects();
        QList<double> angles = canvas->activeAiAngles();
        angles.resize(rects.size(), 0.0);
        const QList<PageRect> drawn = canvas->activeManualRects();
        rects.append(drawn);
        angles.append(QList<double>(drawn.size(), 0.0));

        const QString imagePath = *path;
        QFuture<ReviewPage> composing =
            QtConcurrent::run(&workerPool(), [imagePath, rects, angles] { return composeReviewPage(imagePath, rects, angles); });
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
        if (needle.isEmpty() || foldWhiteSpace(result.fullText.toLower()).contains(needle))
            found << p + 1;
    }

    qCDebug(lcDetection).noquote() << QStringLiteral("CopilotBridge: review examined %1 of %2 pages, found on %3")
                                          .arg(examined)
                                          .arg(pageTotal)
                                          .arg(found.size());
    co_return IntentResult{reviewReply(target, found, unchecked, examined), target, {}};
}

} // namespace quendral
