// Intake and scan as one pipeline: pages rendered side by side and joined in order, recognised
// as they arrive, pages that cannot be loaded kept in their place and named, oversized pages
// rendered under the ceiling every later reader shares.
#include "real_work_wait.h"
#include "small_disk.h"
#include "await.h"
#include "blackouts.h"
#include "export_fixture.h"
#include "fixture_pdf.h"
#include "test_main.h"
#include "workspace_fixture.h"

#include "channel/binary_messenger.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "base/clock.h"
#include "services/export/export_service.h"
#include "services/ocr/ocr_service.h"
#include "services/page_image_reader.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/document_picker_screen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include <algorithm>

using namespace quendral;
using wstest::Rig;

namespace {

// The page images the rig's temporary folder holds.
QStringList filesIn(const TempFolder &temp)
{
    return QDir(temp.path()).entryList(QDir::Files);
}

// Recognition that waits for the test: every call holds until its turn is opened, by call order.
struct HeldOcr {
    std::vector<std::shared_ptr<Latch>> turns;
    QStringList called;
    int running = 0;
    int mostRunning = 0;

    std::function<QCoro::Task<OcrResult>(QString)> function()
    {
        return [this](QString path) -> QCoro::Task<OcrResult> {
            called.append(path);
            const size_t turn = size_t(called.size() - 1);
            while (turns.size() <= turn)
                turns.push_back(std::make_shared<Latch>());
            auto gate = turns[turn];
            ++running;
            mostRunning = std::max(mostRunning, running);
            co_await gate->wait();
            --running;
            OcrResult result;
            result.fullText = QStringLiteral("text of ") + QFileInfo(path).fileName();
            co_return result;
        };
    }
    void open(int turn)
    {
        while (turns.size() <= size_t(turn))
            turns.push_back(std::make_shared<Latch>());
        turns[size_t(turn)]->open();
    }
};

// A controller of the rig's ports, library and temporary folder, on the given services.
std::unique_ptr<WorkspaceController> controllerOn(Rig &rig, WorkspaceServices services)
{
    WorkspacePorts ports{&rig.ports, &rig.ports, &rig.ports, &rig.ports, nullptr};
    auto controller = std::make_unique<WorkspaceController>(std::move(services), ports, *rig.library, rig.ai,
                                                            rig.pending, rig.temp);
    controller->start();
    return controller;
}

// A rig whose controller recognises through HeldOcr, with a document of `pages` pages open.
struct HeldRig {
    Rig rig;
    HeldOcr held;
    std::unique_ptr<WorkspaceController> controller;
    HeldRig(bool recogniseDuringIntake, int parallelism, int pages)
    {
        WorkspaceServices services = rig.screenServices();
        services.recogniseDuringIntake = recogniseDuringIntake;
        services.extractText = held.function();
        controller = controllerOn(rig, services);
        controller->setOcrParallelism(parallelism);
        open(pages);
    }
    void open(int pages)
    {
        rig.ports.pick = {wstest::writePdf(rig.path(QStringLiteral("doc%1.pdf").arg(pages)), pages)};
        test::await(controller->_pickDocument());
    }
};

} // namespace

class IntakePipelineTest : public QObject {
    Q_OBJECT
private slots:
    void thirtyPagesArriveInOrderAndReadBack();
    void closeAndHandOverStopAParallelRender_data();
    void closeAndHandOverStopAParallelRender();
    void pagesRecognisedDuringIntakeAreTakenByTheScan();
    void closeDuringEarlyRecognitionLeavesNothing();
    void scanProgressMovesAsPagesFinish();
    void oversizedPageArrivesUnderTheCeiling();
    void largestPagesAreRecognisedAndExported_data();
    void largestPagesAreRecognisedAndExported();
    void pdfWithoutPagesSaysSo();
    void fullTempFolderNamesTheFailedPageAndExportLeavesItOut();
    void screenShowsTheMissingPageAndTheScanProgress();
};

void IntakePipelineTest::thirtyPagesArriveInOrderAndReadBack()
{
    Rig rig;
    auto [host, app] = BinaryMessenger::createPair();
    RegisterOcrChannel(host);
    auto ocr = std::make_shared<OcrService>(app);
    auto calls = std::make_shared<int>(0);
    WorkspaceServices services;
    services.recogniseDuringIntake = true;
    services.openPdf = [&rig](QString path) { return rig.pdf.openDocument(path); };
    services.renderPage = [&rig](std::shared_ptr<PdfDocument> d, int n) { return rig.pdf.renderPageToImage(d, n); };
    services.extractText = [ocr, calls](QString path) {
        ++*calls;
        return ocr->extractText(path);
    };
    auto controller = controllerOn(rig, services);
    WorkspaceController &c = *controller;
    c.setOcrParallelism(6);

    // Each page's number in serif type of a size OCR reads reliably, on pages of 3 by 2.5 in:
    // rendered at 300 dpi as every page is, a tenth of a Letter page's pixels to recognise.
    QFont numbers(QStringLiteral("DejaVu Serif"));
    numbers.setPointSize(20);
    rig.ports.pick = {wstest::writePdf(rig.path(QStringLiteral("thirty.pdf")), 30, numbers, QSizeF(3, 2.5))};
    test::await(c._pickDocument());
    QCOMPARE(c.imagePaths().size(), 30);
    for (int i = 0; i < 30; ++i)
        QVERIFY(c.canvasAt(i) && !c.pages()[i].isFailed());
    const QStringList paths = c.imagePaths();
    QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), 30);
    for (int i = 0; i < 30; ++i)
        QVERIFY2(QFileInfo(c.imagePaths()[i]).fileName().startsWith(QStringLiteral("quendral_page_%1_").arg(i + 1)),
                 qPrintable(c.imagePaths()[i]));

    // Every page is recognised before Scan is pressed, and the scan asks for none again.
    QTRY_VERIFY_WITH_TIMEOUT(*calls == 30, 10 * test::kRealWorkWait); // thirty pages of real OCR, with orientation, under the sanitizers
    test::await(c._runAiShield());
    QCOMPARE(*calls, 30);
    QCOMPARE(c.scannedPageCount(), 30);
    QVERIFY(c.failedPages().isEmpty());
    QStringList misread;
    for (int i = 0; i < 30; ++i) {
        QVERIFY(c.pages()[i].scan == Page::Scan::read);
        const QString text = c.pages()[i].text.simplified();
        if (!text.contains(QStringLiteral("Page %1").arg(i + 1)))
            misread.append(QStringLiteral("%1 (%2): \"%3\"").arg(i + 1).arg(QFileInfo(c.imagePaths()[i]).fileName(), text));
    }
    QVERIFY2(misread.isEmpty(), qPrintable(misread.join(QStringLiteral("; "))));
}

void IntakePipelineTest::closeAndHandOverStopAParallelRender_data()
{
    QTest::addColumn<bool>("handOver");
    QTest::newRow("close") << false;
    QTest::newRow("hand-over") << true;
}

void IntakePipelineTest::closeAndHandOverStopAParallelRender()
{
    QFETCH(bool, handOver);
    Rig rig;
    WorkspaceController &c = rig.c();
    c.setOcrParallelism(4);
    rig.renderGate = std::make_shared<Latch>();
    rig.ports.pick = {wstest::writePdf(rig.path(QStringLiteral("old.pdf")), 10)};
    auto flow = c._pickDocument();
    // The pool is bounded: four pages render, the others wait their turn.
    QTRY_COMPARE_WITH_TIMEOUT(rig.renderCalls, 4, 20000);
    QTest::qWait(50);
    QCOMPARE(rig.renderCalls, 4);

    const QString next = wstest::writeBytes(rig.path(QStringLiteral("next.png")), 60'000);
    if (handOver) {
        rig.pending.setValue(next);
        QTRY_VERIFY_WITH_TIMEOUT(!c.isProcessing() && c.imagePaths().size() == 1, 20000);
    } else {
        c._closeDocument();
    }
    rig.renderGate->open();
    test::await(std::move(flow));
    QTest::qWait(20);

    // No page of the old document arrived, none rendered after the stop, its files are gone.
    const int expected = handOver ? 1 : 0;
    QCOMPARE(c.imagePaths().size(), expected);
    QCOMPARE(c.pageCount(), expected);
    QCOMPARE(c.canvasAt(0) != nullptr, handOver);
    QCOMPARE(rig.renderCalls, 4);
    QCOMPARE(filesIn(rig.temp).size(), expected);
    if (handOver)
        QCOMPARE(c.imagePaths().first(), c.tempFiles().first());
}

void IntakePipelineTest::pagesRecognisedDuringIntakeAreTakenByTheScan()
{
    HeldRig r(true, 2, 5);
    HeldOcr &held = r.held;
    WorkspaceController &c = *r.controller;
    QCOMPARE(c.imagePaths().size(), 5);
    // Recognition began as pages arrived, within the in-flight limit.
    QTRY_COMPARE_WITH_TIMEOUT(held.called.size(), 2, 20000);
    QCOMPARE(held.called, c.imagePaths().mid(0, 2));
    QVERIFY(c.scannedPageCount() == 0);
    QCOMPARE(c.view(), WorkspaceView::rawWithToolbar);

    held.open(1);
    held.open(0);
    QTRY_COMPARE_WITH_TIMEOUT(held.called.size(), 4, 20000);
    auto scan = c._runAiShield();
    for (int i = 2; i < 5; ++i)
        held.open(i);
    test::await(std::move(scan));
    QCOMPARE(held.called, c.imagePaths());
    QCOMPARE(held.mostRunning, 2);
    QCOMPARE(c.scannedPageCount(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(c.pages()[i].text, QStringLiteral("text of ") + QFileInfo(c.imagePaths()[i]).fileName());
}

void IntakePipelineTest::closeDuringEarlyRecognitionLeavesNothing()
{
    HeldRig r(true, 3, 3);
    HeldOcr &held = r.held;
    WorkspaceController &c = *r.controller;
    QTRY_COMPARE_WITH_TIMEOUT(held.running, 3, 20000);

    c._closeDocument();
    for (int i = 0; i < 3; ++i)
        held.open(i);
    QTRY_COMPARE_WITH_TIMEOUT(held.running, 0, 20000);
    QTest::qWait(20);
    QVERIFY(c.imagePaths().isEmpty());
    QVERIFY(c.scannedPageCount() == 0);
    QCOMPARE(c.view(), WorkspaceView::dashboard);

    // The next document is recognised afresh.
    r.open(1);
    QTRY_COMPARE_WITH_TIMEOUT(held.called.size(), 4, 20000);
    held.open(3);
    test::await(c._runAiShield());
    QCOMPARE(c.scannedPageCount(), 1);
    QVERIFY(c.pages().first().text.endsWith(QFileInfo(c.imagePaths().first()).fileName()));
}

void IntakePipelineTest::scanProgressMovesAsPagesFinish()
{
    HeldRig r(false, 3, 3);
    HeldOcr &held = r.held;
    WorkspaceController &c = *r.controller;
    QVERIFY(held.called.isEmpty());

    auto scan = c._runAiShield();
    QTRY_COMPARE_WITH_TIMEOUT(held.running, 3, 20000);
    QCOMPARE(c.processingPage(), 1);
    QCOMPARE(c.totalPages(), 3);
    // The last page finishing first still counts, though page 1 is awaited.
    held.open(2);
    QTRY_COMPARE_WITH_TIMEOUT(c.processingPage(), 2, 20000);
    QVERIFY(c.scannedPageCount() == 0);
    held.open(0);
    QTRY_COMPARE_WITH_TIMEOUT(c.processingPage(), 3, 20000);
    held.open(1);
    test::await(std::move(scan));
    QCOMPARE(c.scannedPageCount(), 3);
}

void IntakePipelineTest::oversizedPageArrivesUnderTheCeiling()
{
    Rig rig;
    using test::FixturePage;
    const QString pdf = rig.path(QStringLiteral("drawing.pdf"));
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 200 x 200 in sheet between two Letter pages.
        file.write(test::makeFixturePdf({FixturePage{}, FixturePage{14400, 14400, 0, {}, QRectF(7000, 7000, 400, 400)},
                                         FixturePage{}}));
    }
    rig.ports.pick = {pdf};
    test::await(rig.c()._pickDocument());
    WorkspaceController &c = rig.c();
    QCOMPARE(c.imagePaths().size(), 3);
    QVERIFY(c.missingPagesSummary().isEmpty());
    QVERIFY(rig.ports.snacks.isEmpty());
    QCOMPARE(readPageImageSize(c.imagePaths()[0]), QSize(2550, 3300));
    QCOMPARE(readPageImageSize(c.imagePaths()[2]), QSize(2550, 3300));
    QString refusal;
    const QSize big = readPageImageSize(c.imagePaths()[1], &refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QVERIFY(big.width() == big.height() && big.width() > 7000);
    QVERIFY(qint64(big.width()) * big.height() <= maxPageImagePixels);

    // The scan records the size the page was rendered at, which the log and export use.
    test::await(c._runAiShield());
    QCOMPARE(c.pages().value(1).pixelSize, big);
}

// A page past the pixel ceiling at 300 dpi is rendered under it, and every stage after the
// render takes that image: the host's OCR loads and recognises it, export embeds it whole.
void IntakePipelineTest::largestPagesAreRecognisedAndExported_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::newRow("A1 drawing") << QSizeF(1683.78, 2383.94);
    QTest::newRow("33 x 33 in sheet") << QSizeF(2376, 2376);
}

void IntakePipelineTest::largestPagesAreRecognisedAndExported()
{
    QFETCH(QSizeF, points);
    Rig rig;
    const QString pdf = rig.path(QStringLiteral("large.pdf"));
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(test::makeFixturePdf(
            {test::FixturePage{points.width(), points.height(), 0, {}, QRectF(200, 200, 400, 200)}}));
    }
    const auto document = test::await(rig.pdf.openDocument(pdf));
    const QString image = test::await(rig.pdf.renderPageToImage(document, 1));
    const QSize size = readPageImageSize(image);
    QVERIFY(!size.isEmpty());
    QVERIFY(qint64(size.width()) * size.height() <= maxPageImagePixels);

    auto [host, app] = BinaryMessenger::createPair();
    RegisterOcrChannel(host);
    OcrService ocr(app);
    test::await(ocr.extractText(image)); // throws when the host cannot load the page

    ExportService exporter(rig.temp, Clock::system(), rig.path(QStringLiteral("out")));
    const QString exported = test::await(
        exporter.generateImagePdf({test::exportPage(image, {PageRect{100, 100, 900, 500}}, {0.0}, 1)},
                                  QStringLiteral("large.pdf"), {}));
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), exported});
    QVERIFY(list.waitForFinished(60000));
    const QString listing = QString::fromLocal8Bit(list.readAllStandardOutput());
    QVERIFY2(listing.contains(QStringLiteral(" %1 ").arg(size.width())) &&
                 listing.contains(QStringLiteral(" %1 ").arg(size.height())),
             qPrintable(listing));
}

void IntakePipelineTest::pdfWithoutPagesSaysSo()
{
    Rig rig;
    const QString pdf = rig.path(QStringLiteral("empty.pdf"));
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(test::makeFixturePdf({}));
    }
    rig.ports.pick = {pdf};
    test::await(rig.c()._pickDocument());
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("\"empty.pdf\" has no pages.")});
    QCOMPARE(rig.c().view(), WorkspaceView::dashboard);

    // The same through a hand-over.
    rig.ports.snacks.clear();
    test::await(rig.c()._openFileAtPath(pdf));
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("\"empty.pdf\" has no pages.")});
    QVERIFY(rig.c().imagePaths().isEmpty());
}

void IntakePipelineTest::fullTempFolderNamesTheFailedPageAndExportLeavesItOut()
{
    Rig base;
    test::SmallDisk disk(64 << 10);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    TempFolder temp(disk.path());
    PdfService pdf(temp);
    WorkspaceServices services = base.screenServices();
    services.openPdf = [&pdf](QString path) { return pdf.openDocument(path); };
    services.renderPage = [&pdf](std::shared_ptr<PdfDocument> d, int n) { return pdf.renderPageToImage(d, n); };
    WorkspacePorts ports{&base.ports, &base.ports, &base.ports, &base.ports, nullptr};
    WorkspaceController c(services, ports, *base.library, base.ai, base.pending, temp);
    c.start();

    // Two small pages fit the disk; the Letter page between them does not.
    using test::FixturePage;
    const QString path = base.path(QStringLiteral("three.pdf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(test::makeFixturePdf({FixturePage{72, 72, 0, {}, QRectF(10, 10, 20, 20)},
                                         FixturePage{612, 792, 0, {}, QRectF(100, 100, 300, 300)},
                                         FixturePage{72, 72, 0, {}, QRectF(10, 10, 20, 20)}}));
    }
    base.ports.pick = {path};
    test::await(c._pickDocument());

    // All three pages keep their places; the missing one is named, with the reason.
    QCOMPARE(c.imagePaths().size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(c.canvasAt(i));
    QVERIFY(c.imagePaths()[1].isEmpty());
    QVERIFY(!c.pages()[0].isFailed() && c.pages()[1].isFailed() && !c.pages()[2].isFailed());
    const QString reason = c.pages()[1].failureReason;
    QVERIFY2(reason.contains(QStringLiteral("No space left on device")), qPrintable(reason));
    QCOMPARE(base.ports.snacks, QStringList{QStringLiteral("Page 2 could not be loaded: ") + reason});
    QCOMPARE(c.totalPages(), 3);

    // The scan keeps the page's place and number; page 3 stays page 3.
    test::await(c._runAiShield());
    QCOMPARE(c.scannedPageCount(), 3);
    QVERIFY(c.pages()[2].scan == Page::Scan::read);
    QVERIFY(c.pages()[1].scanError.startsWith(QStringLiteral("Page 2 could not be loaded: ")));
    QCOMPARE(c.failedPages(), QList<int>{2});
    // Its warning offers no redaction by hand: the page has nothing to draw on.
    QCOMPARE(c._ocrFailureBody(), QStringLiteral("Page 2 could not be loaded, so it was NOT checked for sensitive "
                                                 "information and cannot be redacted here."));
    // Titled for what happened: OCR never saw the page.
    const bool titled = std::any_of(base.ports.prompts.cbegin(), base.ports.prompts.cend(), [](const QString &prompt) {
        return prompt.startsWith(QStringLiteral("Pages Not Loaded"));
    });
    QVERIFY2(titled, qPrintable(base.ports.prompts.join(QLatin1Char('\n'))));

    // Both exports leave the missing page out, offer the others and say which is missing.
    extest::FakeServices exports;
    exports.outputFolder = base.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(exports.outputFolder));
    auto dialogs = std::make_shared<extest::FakeDialogs>();
    dialogs->answers = {true, true, true, true, true, true, true, true};
    RedactionSettings settings(
        std::make_unique<QSettings>(base.path(QStringLiteral("settings.ini")), QSettings::IniFormat));
    FakeClock clock;
    auto *flow = new ExportFlowController(c, exports.services(), {dialogs, nullptr, nullptr}, settings, clock);
    c.canvasAt(0)->addDrawnRect({2, 2, 8, 8});
    test::await(flow->_exportRedactedPdf());
    test::await(flow->_exportRawPdf());
    QCOMPARE(dialogs->sheets, 2);
    QCOMPARE(dialogs->unavailable, QList<int>{1});
    // Each asked first, naming the page and why it is missing.
    QList<ExportQuestion> leftOut;
    for (const ExportQuestion &question : std::as_const(dialogs->asked)) {
        if (question.title == QLatin1String("Page Left Out"))
            leftOut.append(question);
    }
    QCOMPARE(leftOut.size(), 2);
    QCOMPARE(dialogs->asked.first().title, QStringLiteral("Page Left Out"));
    QVERIFY2(leftOut.first().body.startsWith(QStringLiteral("Page 2 could not be loaded: ") + reason + QStringLiteral("\n\n")),
             qPrintable(leftOut.first().body));
    QVERIFY(leftOut.first().body.endsWith(QStringLiteral("which holds at most 2 of the document's 3 pages.")));
    QCOMPARE(exports.pdfCalls.size(), 2);
    for (const extest::FakeServices::PdfCall &call : std::as_const(exports.pdfCalls))
        QCOMPARE(call.imagePaths(), (QStringList{c.imagePaths()[0], c.imagePaths()[2]}));
    QCOMPARE(dialogs->handOvers.size(), 2);
    for (const HandOverSheetModel &sheet : std::as_const(dialogs->handOvers))
        QVERIFY(sheet.notices.contains(QStringLiteral("Not in this export: Page 2 could not be loaded: ") + reason));
    QCOMPARE(c.missingPagesSummary(), QStringLiteral("Page 2 could not be loaded"));
}

void IntakePipelineTest::screenShowsTheMissingPageAndTheScanProgress()
{
    Rig rig;
    HeldOcr held;
    WorkspaceServices services = rig.screenServices();
    services.extractText = held.function();
    services.renderPage = [&rig](std::shared_ptr<PdfDocument> d, int n) -> QCoro::Task<QString> {
        if (n == 2)
            throw TempFolderError(QStringLiteral("Cannot write a temporary file: No space left on device"));
        QCoro::Task<QString> rendering = rig.pdf.renderPageToImage(d, n);
        co_return co_await std::move(rendering);
    };
    WorkspacePorts ports;
    ports.fileDialogs = &rig.ports;
    ports.prompter = &rig.ports;
    DocumentPickerScreen screen(services, *rig.library, ports);
    screen.resize(900, 700);
    screen.show();
    WorkspaceController &c = screen.controller();
    c.setOcrParallelism(3);
    rig.ports.pick = {wstest::writePdf(rig.path(QStringLiteral("three.pdf")), 3)};
    test::await(c._pickDocument());

    // The missing page stands in its place with the reason; the others show their canvases.
    const auto missingBoxes = [&screen] {
        QList<QLabel *> shown;
        for (QLabel *label : screen.findChildren<QLabel *>(QStringLiteral("pageMissing")))
            shown.append(label);
        return shown;
    };
    QTRY_COMPARE_WITH_TIMEOUT(missingBoxes().size(), 1, 20000);
    QCOMPARE(missingBoxes().first()->text(),
             QStringLiteral("Page 2 could not be loaded: Cannot write a temporary file: No space left on device"));
    QVERIFY(!screen.findChildren<ManualRedactionCanvas *>().isEmpty());

    // The scan's progress line moves as pages finish, whichever finishes first.
    const auto progressLine = [&screen] {
        for (QLabel *label : screen.findChildren<QLabel *>())
            if (label->isVisible() && label->text().startsWith(QStringLiteral("Processing page")))
                return label->text();
        return QString();
    };
    auto scan = c._runAiShield();
    QTRY_COMPARE_WITH_TIMEOUT(held.running, 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(progressLine(), QStringLiteral("Processing page 1 of 3…"), 20000);
    held.open(1); // page 3
    QTRY_COMPARE_WITH_TIMEOUT(progressLine(), QStringLiteral("Processing page 2 of 3…"), 20000);
    held.open(0);
    test::await(std::move(scan));
    // The results view marks the page as missing too.
    QTRY_COMPARE_WITH_TIMEOUT(missingBoxes().size(), 1, 20000);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTests<IntakePipelineTest>(argc, argv);
}

#include "tst_intake_pipeline.moc"
