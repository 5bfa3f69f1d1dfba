#include "workspace/workspace_controller.h"

#include "services/library/library_service.h"
#include "services/log_categories.h"
#include "workspace/workspace_ports.h"

#include <QImageReader>

#include <deque>

namespace quendral {

namespace {

struct PageOutcome {
    PageResult result;
    std::optional<OcrResult> ocr;
};

// Owns everything it uses, so it may outlive the workspace that started it.
QCoro::Task<PageOutcome> processImageForPage(std::function<QCoro::Task<OcrResult>(QString)> extractText,
                                             QString imagePath, int pageNumber)
{
    PageOutcome outcome;
    outcome.result.pageNumber = pageNumber;
    try {
        OcrResult ocr = co_await extractText(imagePath);
        outcome.result.text = ocr.fullText;
        outcome.result.scan = ScanResult::instance();
        outcome.ocr = std::move(ocr);
    } catch (const std::exception &error) {
        const QString text = QString::fromStdString(error.what());
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Image processing failed for page %1: %2").arg(pageNumber).arg(text);
        outcome.result.errorText = text;
    }
    co_return outcome;
}

// The upright size, as every other reader of the page sees it: size() is the stored size,
// so a quarter turn swaps it.
std::optional<QSizeF> uprightImageSize(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return QSizeF(image.size());
    }
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return QSizeF(size);
}

} // namespace

QCoro::Task<> WorkspaceController::_runAiShield()
{
    if (_imagePaths.isEmpty() || _isScanning)
        co_return;
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    _isScanning = true;
    _isProcessing = true;
    _pageResults.clear();
    _ocrResults.clear();
    _processingPage = 0;
    _totalPages = int(_imagePaths.size());
    update();

    try {
        // Pages run in parallel up to the limit; results are taken in page order.
        const QStringList paths = _imagePaths;
        std::deque<QCoro::Task<PageOutcome>> inFlight;
        int next = 0;
        const auto startMore = [&] {
            while (next < paths.size() && int(inFlight.size()) < m_ocrParallelism) {
                inFlight.push_back(processImageForPage(m_services.extractText, paths[next], next + 1));
                ++next;
            }
        };
        startMore();
        for (int i = 0; i < paths.size(); ++i) {
            _processingPage = i + 1;
            update();
            PageOutcome outcome = co_await std::move(inFlight.front());
            inFlight.pop_front();
            if (!alive(self, generation))
                co_return;
            if (!_pageSizes.contains(i)) {
                if (const std::optional<QSizeF> size = uprightImageSize(paths[i]))
                    _pageSizes.insert(i, *size);
            }
            const qsizetype words = outcome.ocr ? outcome.ocr->words.size() : 0;
            qCDebug(lcWorkspace).noquote()
                << QStringLiteral("Page %1: OCR mapped %2 word(s) — awaiting user redaction commands.").arg(i + 1).arg(words);
            QList<PageResult> results = _pageResults;
            results.append(outcome.result);
            QList<std::optional<OcrResult>> ocrs = _ocrResults;
            ocrs.append(std::move(outcome.ocr));
            _pageResults = results;
            _ocrResults = ocrs;
            startMore();
            update();
        }

        _hasScanned = true;
        update();

        QList<int> failed;
        QStringList texts;
        for (const PageResult &result : std::as_const(_pageResults)) {
            if (result.errorText) {
                failed.append(result.pageNumber);
                texts.append(*result.errorText);
            }
        }
        if (!failed.isEmpty()) {
            _failedPages = failed;
            _failureTexts = texts;
            _ocrFailureAcknowledged = false;
            co_await _showOcrFailureWarning();
            if (!alive(self, generation))
                co_return;
        }
        if (!_pageResults.isEmpty() && _documentPath) {
            co_await _saveToLibrary(generation);
            if (!alive(self, generation))
                co_return;
        }
        _showAiDisclaimer();
    } catch (const std::exception &error) {
        if (!alive(self, generation))
            co_return;
        qCWarning(lcWorkspace).noquote() << "AI Shield error:" << QString::fromStdString(error.what());
        _showSnackBar(QStringLiteral("Scan failed. Please try again."));
    }
    _isScanning = false;
    _isProcessing = false;
    update();
}

QString WorkspaceController::_ocrFailureBody() const
{
    QStringList numbers;
    for (int page : _failedPages)
        numbers.append(QString::number(page));
    QString body = QStringLiteral("OCR failed on page") + (_failedPages.size() == 1 ? QString() : QStringLiteral("s")) +
                   QLatin1Char(' ') + numbers.join(QStringLiteral(", ")) +
                   QStringLiteral(". Those pages were NOT checked for sensitive information.\n\nYou can still redact "
                                  "those pages by hand, but automatic detection did not run on them.");
    const bool missingLanguage = std::any_of(_failureTexts.begin(), _failureTexts.end(), [](const QString &text) {
        return text.contains(QLatin1String("OCR_ENGINE_UNAVAILABLE")) || text.contains(QLatin1String("No OCR language pack"));
    });
    if (missingLanguage)
        body += QStringLiteral("\n\nFix: install a Tesseract language package (for example tesseract-ocr-eng), or ask "
                               "your administrator.");
    return body;
}

QCoro::Task<> WorkspaceController::_showOcrFailureWarning()
{
    if (!m_ports.prompter)
        co_return;
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    const bool understood = co_await m_ports.prompter->acknowledge(QStringLiteral("OCR Failed"), _ocrFailureBody(),
                                                                    QStringLiteral("I understand"));
    if (alive(self, generation) && understood)
        _ocrFailureAcknowledged = true;
}

QCoro::Task<> WorkspaceController::_saveToLibrary(quint64 generation)
{
    if (_pageResults.isEmpty() || !_documentPath)
        co_return;
    QPointer<WorkspaceController> self(this);
    const QString path = *_documentPath;
    QString title = fileNameOfPath(path);
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    const bool isPdf = path.toLower().endsWith(QLatin1String(".pdf"));
    try {
        std::optional<QStringList> images;
        std::optional<QString> source;
        if (isPdf)
            source = path;
        else
            images = _imagePaths;
        const int pageCount = int(_pageResults.size());
        auto creating = m_library->createDocument(pageCount, images, source, title);
        const LibraryService::Entry entry = co_await std::move(creating);
        if (!alive(self, generation))
            co_return;
        _libraryDocumentId = entry->id;
        m_library->setActiveDocumentId(entry->id);
        qCDebug(lcWorkspace).noquote() << QStringLiteral("Library: saved \"%1\" (%2 pages)").arg(title).arg(entry->pageCount);
    } catch (const std::exception &error) {
        if (alive(self, generation))
            qCWarning(lcWorkspace).noquote() << "Library save failed:" << QString::fromStdString(error.what());
    }
}

void WorkspaceController::_showAiDisclaimer()
{
    if (m_ports.snackBars)
        m_ports.snackBars->showSnackBar(
            QStringLiteral("Automatic detection can make mistakes — tap any black bar to review and reveal it."),
            std::chrono::milliseconds(5000), true);
}

} // namespace quendral
