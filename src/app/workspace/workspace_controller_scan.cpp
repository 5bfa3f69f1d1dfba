#include "workspace/workspace_controller.h"

#include "services/library/library_service.h"
#include "services/log_categories.h"
#include "services/page_image_reader.h"
#include "workspace/workspace_ports.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quendral {

namespace {

// Threads of their own: a page's measure never waits behind library copies and renders in the
// global pool, nor they behind it. Kept for the life of the process.
QThreadPool &measuringPool()
{
    static QThreadPool *pool = new QThreadPool;
    return *pool;
}

// Owns everything it uses, so it may outlive the workspace that started it. Never throws;
// the failure is logged when the scan takes the page, in page order.
QCoro::Task<RecognisedPage> recognisePage(std::function<QCoro::Task<OcrResult>(QString)> extractText,
                                          QString imagePath, int pageNumber, std::function<void()> finished)
{
    RecognisedPage outcome;
    outcome.result.pageNumber = pageNumber;
    try {
        QCoro::Task<OcrResult> recognising = extractText(imagePath);
        OcrResult ocr = co_await std::move(recognising);
        // A page OCR read little of must not pass for a checked one; measuring costs a
        // reduced decode and one pass over it, a small part of the recognition itself.
        auto measure = [imagePath, words = ocr.words] { return measurePageReading(imagePath, words); };
        QFuture<PageReading> measuring = QtConcurrent::run(&measuringPool(), std::move(measure));
        outcome.reading = co_await measuring;
        outcome.result.text = ocr.fullText;
        outcome.result.scan = ScanResult::instance();
        outcome.ocr = std::move(ocr);
    } catch (const std::exception &error) {
        outcome.result.errorText = QString::fromStdString(error.what());
    }
    finished();
    co_return outcome;
}

} // namespace

void WorkspaceController::_recogniseAhead()
{
    if (!m_services.recogniseDuringIntake && !_isScanning)
        return;
    while (m_nextRecognition < _imagePaths.size() && m_rendersWaiting == 0 &&
           m_rendersRunning + m_recognitionsRunning < m_ocrParallelism) {
        const int page = m_nextRecognition++;
        if (!_pageFailures.contains(page) && !m_recognitions.count(page))
            _startRecognition(page);
    }
}

void WorkspaceController::_startRecognition(int page)
{
    ++m_recognitionsRunning;
    auto finished = std::make_shared<bool>(false);
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    std::function<void()> onFinished = [self, generation, finished] {
        *finished = true;
        if (self && self->alive(self, generation))
            self->_recognitionFinished();
    };
    QCoro::Task<RecognisedPage> task = recognisePage(m_services.extractText, _imagePaths[page], page + 1,
                                                     std::move(onFinished));
    m_recognitions.insert_or_assign(page, RecognitionJob{std::move(task), finished});
}

void WorkspaceController::_recognitionFinished()
{
    --m_recognitionsRunning;
    if (_isScanning)
        _showScanProgress();
    _recogniseAhead();
}

void WorkspaceController::_showScanProgress()
{
    // The pages taken, then those finished out of order ahead of them: the count moves as
    // pages finish, not only when the slowest of the pages in flight does.
    int done = m_pagesTaken;
    for (const auto &[page, job] : m_recognitions) {
        if (page >= m_pagesTaken && *job.finished)
            ++done;
    }
    const int shown = std::min(_totalPages, done + 1);
    if (shown != _processingPage) {
        _processingPage = shown;
        update();
    }
}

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
    _pageDoubts.noWordsFound.clear();
    _pageDoubts.fewWordsFound.clear();
    _processingPage = 0;
    _totalPages = int(_imagePaths.size());
    m_pagesTaken = 0;
    // Pages recognised before the scan are taken as they are; the others start here.
    m_nextRecognition = 0;
    update();

    try {
        // Pages run in parallel up to the limit; results are taken in page order.
        const QStringList paths = _imagePaths;
        for (int i = 0; i < paths.size(); ++i) {
            _recogniseAhead();
            _showScanProgress();
            RecognisedPage outcome;
            if (const auto failure = _pageFailures.constFind(i); failure != _pageFailures.cend()) {
                outcome.result.pageNumber = i + 1;
                outcome.result.errorText = QStringLiteral("Page %1 could not be loaded: %2").arg(i + 1).arg(*failure);
            } else {
                if (!m_recognitions.count(i))
                    _startRecognition(i);
                m_nextRecognition = std::max(m_nextRecognition, i + 1);
                QCoro::Task<RecognisedPage> job = std::move(m_recognitions.at(i).task);
                m_recognitions.erase(i);
                outcome = co_await std::move(job);
                if (!alive(self, generation))
                    co_return;
            }
            if (outcome.result.errorText)
                qCWarning(lcWorkspace).noquote()
                    << QStringLiteral("Image processing failed for page %1: %2").arg(i + 1).arg(*outcome.result.errorText);
            if (!_pageSizes.contains(i) && !_pageFailures.contains(i)) {
                const QSize size = readPageImageSize(paths[i]);
                if (!size.isEmpty())
                    _pageSizes.insert(i, QSizeF(size));
            }
            if (outcome.reading && outcome.reading->foundNoWords())
                _pageDoubts.noWordsFound.append(i + 1);
            else if (outcome.reading && outcome.reading->foundFewWords())
                _pageDoubts.fewWordsFound.append(i + 1);
            const qsizetype words = outcome.ocr ? outcome.ocr->words.size() : 0;
            qCDebug(lcWorkspace).noquote()
                << QStringLiteral("Page %1: OCR mapped %2 word(s) — awaiting user redaction commands.").arg(i + 1).arg(words);
            QList<PageResult> results = _pageResults;
            results.append(outcome.result);
            QList<std::optional<OcrResult>> ocrs = _ocrResults;
            ocrs.append(std::move(outcome.ocr));
            _pageResults = results;
            _ocrResults = ocrs;
            ++m_pagesTaken;
            update();
        }
        _processingPage = _totalPages;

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
    // A page that never loaded has nothing to draw on: it is not offered for redaction by hand.
    QStringList unread;
    QStringList unloaded;
    for (int page : _failedPages)
        (_pageFailures.contains(page - 1) ? unloaded : unread).append(QString::number(page));
    QStringList parts;
    if (!unread.isEmpty())
        parts.append(QStringLiteral("OCR failed on page") + (unread.size() == 1 ? QString() : QStringLiteral("s")) +
                     QLatin1Char(' ') + unread.join(QStringLiteral(", ")) +
                     QStringLiteral(". Those pages were NOT checked for sensitive information.\n\nYou can still redact "
                                    "those pages by hand, but automatic detection did not run on them."));
    if (!unloaded.isEmpty())
        parts.append((unloaded.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages ")) +
                     unloaded.join(QStringLiteral(", ")) +
                     (unloaded.size() == 1 ? QStringLiteral(" could not be loaded, so it was") :
                                             QStringLiteral(" could not be loaded, so they were")) +
                     QStringLiteral(" NOT checked for sensitive information and cannot be redacted here."));
    QString body = parts.join(QStringLiteral("\n\n"));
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
        if (alive(self, generation)) {
            qCWarning(lcWorkspace).noquote() << "Library save failed:" << QString::fromStdString(error.what());
            // Without a word the user would look for the document in the Library in vain.
            _librarySaveFailed = true;
            _showSnackBar(QStringLiteral("This document could not be saved to the Library; its export will not "
                                         "appear there either."));
        }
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
