/*
 * Drives the export flow of a real WorkspaceController on made-up OCR, dialogs, printer, sharer
 * and PDF writer. Rig creates a temporary folder with printed page images, opens and scans them,
 * and then builds an ExportFlowController on fakes that answer from scripts and record what they
 * were asked. A test sets the page sets and answers, places rectangles, starts an export and reads
 * the records. The dialog, printer and sharer fakes are shared between rig and flow, so both see
 * the same lists. Several fakes wait on a zero-length timer before they answer, which makes the
 * caller suspend and go through the event loop as it would with a real window.
 */
#pragma once

#include "await.h"
#include "channel/decoded_page_images.h"
#include "fake_delay.h"
#include "services/ai/ai_service.h"
#include "services/export/export_exception.h"
#include "base/latch.h"
#include "services/library/library_service.h"
#include "services/pending_file_path.h"
#include "services/settings/redaction_settings.h"
#include "base/temp_folder.h"
#include "test_pages.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/export/export_dialogs.h"
#include "workspace/export/export_flow_controller.h"
#include "workspace/export/printer.h"
#include "workspace/export/sharer.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace extest {

using namespace quendral;

// A noisy PNG that decodes.
inline QString writeNoisePng(const QString &path, int width = 200, int height = 260)
{
    // Random pixels hardly compress, so the size of the PNG grows with width times height.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000u);
    // The pixels differ from run to run, so a test can compare two files of one run but cannot
    // expect fixed bytes.
    image.save(path, "PNG");
    return path;
}

// A small page of printed lines: ink that OCR would read, or that goes unread when the fake
// recogniser finds no word on it.
inline QString writePrintedPng(const QString &path, int width = 200, int height = 260)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so the height of the lines does not depend on the screen's DPI.
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The baselines run from y = 24 to 24 + 11 * 18 = 222, inside the default height of 260. The
    // word boxes that Rig makes for unknownWayPages follow the same step of 18, so the two must
    // change together.
    for (int line = 0; line < 12; ++line)
        painter.drawText(12, 24 + line * 18, QStringLiteral("Patient name and address"));
    // Painting is ended before the save, so no painter is still active on the image when it is
    // written.
    painter.end();
    image.save(path, "PNG");
    return path;
}

// A file that cannot be opened gives an empty array, just as an empty file does; a test that must
// tell them apart has to check for existence itself.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from the function it stands in, so this must stay void. When the open fails, the
// failure is recorded and nothing is written, but the caller goes on.
inline void writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The workspace's own ports: the file dialog picks the rig's pages, every prompt is answered yes.
struct WorkspaceFakes : FileDialogs, Prompter, SnackBarHost, Navigator {
    // Returned unchanged by each pickDocuments call; Rig fills it with its page images before it
    // opens them.
    QStringList pick;
    QStringList snacks;
    QStringList prompts;
    QStringList confirmBodies;
    // False plays a warning that was closed without an answer; the prompt is recorded either way.
    bool acknowledge_ = true;

    QCoro::Task<QStringList> pickDocuments() override { co_return pick; }
    // Title and body are both kept here, while acknowledge keeps the title alone. The indexes of
    // prompts and confirmBodies therefore match only as long as no acknowledgement was asked for.
    QCoro::Task<bool> confirm(QString title, QString body, QString, QString) override
    {
        prompts.append(title);
        confirmBodies.append(body);
        co_return true;
    }
    QCoro::Task<bool> acknowledge(QString title, QString, QString) override
    {
        prompts.append(title);
        co_return acknowledge_;
    }
    void showSnackBar(const QString &text, std::chrono::milliseconds, bool) override { snacks.append(text); }
    void clearSnackBars() override {}
    bool canPop() const override { return false; }
    void popTop() override {}
    void popToFirst() override {}
};

// Writes through pointers shared with FakeDialogs, so the texts and the open flag can still be
// read after the flow has destroyed the window. Both pointers must be set before use, since even
// the destructor writes through one.
struct FakeProgress : ExportProgress {
    std::shared_ptr<QStringList> texts;
    std::shared_ptr<bool> open;
    void setText(const QString &text) override { texts->append(text); }
    void close() override { *open = false; }
    // A window dropped without close() counts as closed too, for example when an exception unwinds
    // the flow.
    ~FakeProgress() override { *open = false; }
};

// The export's windows, answered from scripts and recorded. `onOpen` runs as each window
// opens (before it answers), with its name: a test resets the document there.
struct FakeDialogs : ExportDialogs {
    QList<bool> answers; // in turn; none left answers no
    QList<ExportQuestion> asked;
    std::optional<QList<int>> pages; // none: dismissed; unset pickAll: the sheet's answer
    bool pickAll = true;               // every page the sheet lets be ticked
    int sheets = 0;
    std::optional<bool> onDeviceAi; // what the last page sheet was told of the model
    QList<int> unavailable; // what the last sheet could not offer
    std::optional<HandOverChoice> choice; // none: dismissed
    QList<HandOverSheetModel> handOvers;
    QList<std::optional<QString>> saveAnswers;
    QList<SaveRequest> saves;
    QStringList progressTexts;
    int progressOpened = 0;
    // Collects the texts of all progress windows in order; it is not emptied when a new one opens.
    std::shared_ptr<QStringList> texts = std::make_shared<QStringList>();
    // One flag for all progress windows: set when one opens, cleared when one closes or is
    // destroyed.
    std::shared_ptr<bool> progressOpen = std::make_shared<bool>(false);
    std::function<void(const QString &)> onOpen;
    QStringList opened; // window names in order

    // Called by the windows after their zero-length wait. The name is recorded before the callback
    // runs, so a callback that reads opened already finds its own window there.
    void opening(const QString &name)
    {
        opened.append(name);
        if (onOpen)
            onOpen(name);
    }

    // The question is recorded before the wait and the answer is taken after onOpen, so the
    // callback can still change answers. Answers {true} with two questions gives yes, then no.
    QCoro::Task<bool> ask(ExportQuestion question) override
    {
        asked.append(question);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        opening(question.title);
        co_return answers.isEmpty() ? false : answers.takeFirst();
    }
    // Page indexes count from 0. With pickAll, a pageCount of 3 and notOffered {1} give {0, 2};
    // when no page is offered the result is an empty list, which is not the same as the null of a
    // dismissed sheet.
    QCoro::Task<std::optional<QList<int>>> pickPages(int pageCount, QList<int> notOffered, bool modelServes) override
    {
        ++sheets;
        onDeviceAi = modelServes;
        unavailable = notOffered;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        opening(QStringLiteral("pages"));
        if (pickAll) {
            QList<int> all;
            for (int i = 0; i < pageCount; ++i) {
                if (!notOffered.contains(i))
                    all.append(i);
            }
            co_return all;
        }
        co_return pages;
    }
    // The opening text goes into the same list as the later setText calls, so texts starts with
    // what the window first showed.
    std::unique_ptr<ExportProgress> openProgress(const QString &text) override
    {
        ++progressOpened;
        *progressOpen = true;
        texts->append(text);
        auto progress = std::make_unique<FakeProgress>();
        progress->texts = texts;
        progress->open = progressOpen;
        return progress;
    }
    // The choice is not used up: a second hand-over gets the same answer unless the test changes
    // it, for instance from onOpen.
    QCoro::Task<std::optional<HandOverChoice>> handOver(HandOverSheetModel model) override
    {
        handOvers.append(model);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        opening(QStringLiteral("handOver"));
        co_return choice;
    }
    // Answers are used up in turn. A null entry scripts one call without a path between calls that
    // have one, and an exhausted list also gives null.
    QCoro::Task<std::optional<QString>> saveFile(SaveRequest request) override
    {
        saves.append(request);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        opening(request.title);
        co_return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
    // Fixed, so a test can compare it with the rectangle that FakeSharer recorded.
    QRect anchor() const override { return QRect(10, 20, 300, 400); }
};

// Keeps the path before the wait and reads result after it, so a test can still change the outcome
// while the print is under way.
struct FakePrinter : Printer {
    PrintResult result{PrintOutcome::Sent, {}};
    QStringList printed;
    QCoro::Task<PrintResult> print(QString pdfPath) override
    {
        printed.append(pdfPath);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return result;
    }
};

// The call is recorded before any failure, so a refused share still shows up in shared and
// anchors. If both flags are set, fails wins, because it is tested first.
struct FakeSharer : Sharer {
    QList<QStringList> shared;
    QList<QRect> anchors;
    bool fails = false;
    bool unavailable = false;
    QCoro::Task<> share(QStringList paths, QRect anchor) override
    {
        shared.append(paths);
        anchors.append(anchor);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // The message has two lines, so a test can see what the flow makes of an error text that
        // does not fit on one.
        if (fails)
            throw std::runtime_error("cannot open the files\nsecond line");
        if (unavailable)
            throw SharingUnavailable(QStringLiteral("no program takes the files"));
    }
};

// The export service and the library as the flow calls them, recorded.
struct FakeServices {
    // The arguments of one generateImagePdf call, copied at the time of the call, so later changes
    // to the document do not alter them.
    struct PdfCall {
        QList<ExportPage> pages;
        QString fileName;
        bool unredactedCopy = false;

        // What the pages hold, a field at a time, for the checks.
        QStringList imagePaths() const
        {
            return each<QString>([](const ExportPage &page) { return page.page.imagePath; });
        }
        QList<int> expected() const
        {
            return each<int>([](const ExportPage &page) { return page.expectedCount; });
        }
        // The rectangles each page burns in.
        QList<QList<PageRect>> rects() const
        {
            // Inactive redactions are skipped, but a page without boxes still gives an empty list,
            // so the indexes match those of pages: a bare page followed by a page with one box
            // gives {{}, {box}}.
            return each<QList<PageRect>>([](const ExportPage &page) {
                QList<PageRect> burnt;
                for (const Redaction &redaction : page.redactions) {
                    if (redaction.isActive())
                        burnt.append(redaction.rect);
                }
                return burnt;
            });
        }
        // T appears only in the return type and cannot be deduced, so callers name it:
        // each<int>(...).
        template <typename T, typename Read> QList<T> each(Read read) const
        {
            QList<T> out;
            for (const ExportPage &page : pages)
                out.append(read(page));
            return out;
        }
    };
    QList<PdfCall> pdfCalls;
    QString outputFolder;
    QString outputName = QStringLiteral("redacted_20260102-030405-doc.pdf");
    // When set, generating the PDF throws an ExportException with this text after the progress
    // calls and before a file is written.
    std::optional<QString> pdfFailure;
    // When set, generating the PDF waits on this latch, which lets a test act while an export is
    // under way.
    std::shared_ptr<Latch> pdfGate;
    QStringList library; // "update:<id>:<unredacted>", "delete:<id>"
    bool updateFails = false;

    // The functions capture this, so the FakeServices must stay where it is and outlive the flow
    // that holds them. They read the fields when called, so a test can set a failure or a gate
    // after the flow has been built.
    ExportFlowServices services()
    {
        ExportFlowServices s;
        s.generateImagePdf = [this](QList<ExportPage> pages, QString fileName, ExportService::Progress onProgress,
                                    bool unredacted) -> QCoro::Task<QString> {
            // Recorded ahead of the gate, so the call can be inspected while the export is still
            // held.
            pdfCalls.append({pages, fileName, unredacted});
            if (pdfGate) {
                // A copy of its own keeps the latch alive through the wait, even if the test
                // resets or replaces pdfGate meanwhile.
                auto gate = pdfGate;
                co_await gate->wait();
            }
            // Progress counts from 1: three pages report 1 of 3, 2 of 3 and 3 of 3.
            for (int i = 0; i < pages.size(); ++i) {
                if (onProgress)
                    onProgress(i + 1, int(pages.size()));
            }
            if (pdfFailure)
                throw ExportException(*pdfFailure);
            // The requested fileName is recorded but does not shape the path. Two exports with the
            // same outputName write to the same file, so a test that needs both must change the
            // name in between.
            const QString path = outputFolder + QLatin1Char('/') + outputName;
            writeText(path, "%PDF-1.4 exported");
            co_return path;
        };
        s.updateWithRedaction = [this](QString id, QString, bool unredacted) -> QCoro::Task<> {
            // The flag prints as 1 or 0, as in "update:doc:1". The entry is added before the
            // failure, so a refused update is listed too.
            library.append(QStringLiteral("update:%1:%2").arg(id).arg(unredacted));
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (updateFails)
                throw std::runtime_error("index write refused");
        };
        s.deleteOriginalAfterExport = [this](QString id) -> QCoro::Task<> {
            library.append(QStringLiteral("delete:%1").arg(id));
            co_return;
        };
        return s;
    }
};

// A scanned document of `pages` printed pages with fake OCR, and the export flow on fakes.
struct Rig {
    // Declared first and so destroyed last, after the members that keep their files in it.
    QTemporaryDir dir;
    TempFolder temp{dir.filePath(QStringLiteral("tmp"))};
    std::unique_ptr<LibraryService> library;
    AiService ai;
    PendingFilePath pending;
    WorkspaceFakes ports;
    std::unique_ptr<WorkspaceController> workspace;
    std::unique_ptr<RedactionSettings> settings;
    FakeClock clock;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    std::shared_ptr<FakeSharer> sharer = std::make_shared<FakeSharer>();
    FakeServices services;
    // This set and the three below are read during each scan, so a test can change them and scan
    // again. They count pages from 1, while canvas(), detect() and boxAt() count from 0.
    QSet<int> failingPages;  // pages (from 1) whose OCR fails
    QSet<int> wordlessPages; // pages (from 1) whose OCR finds no word
    QSet<int> unknownWayPages; // pages (from 1) no turn of which reads well: a word per printed line
    QHash<int, QImage> handedPixels; // pages (from 1) whose recogniser hands over the pixels it decoded
    ExportFlowController *flow = nullptr;

    // libraryRoot: where the library lives (a small disk, say); the rig's own folder if empty.
    explicit Rig(int pages = 3, bool scan = true, const QString &libraryRoot = {})
    {
        library = std::make_unique<LibraryService>(libraryRoot.isEmpty() ? dir.filePath(QStringLiteral("library"))
                                                                         : libraryRoot);
        test::await(library->init());
        // An INI file in the rig's folder keeps the tests away from the user's own settings and
        // starts each rig with none stored.
        settings = std::make_unique<RedactionSettings>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        // writeText creates files but no folders, so the output folder must exist before the first
        // export.
        QDir().mkpath(path(QStringLiteral("Documents")));
        services.outputFolder = path(QStringLiteral("Documents"));

        WorkspaceServices ws;
        ws.openPdf = [](QString) -> QCoro::Task<std::shared_ptr<PdfDocument>> {
            throw std::runtime_error("no PDFs here");
            // Not reached, but its presence makes the lambda a coroutine, so the error comes out
            // where the task is awaited and not at the call.
            co_return std::shared_ptr<PdfDocument>();
        };
        ws.renderPage = [](std::shared_ptr<PdfDocument>, int) -> QCoro::Task<QString> { co_return QString(); };
        ws.extractText = [this](QString imagePath) -> QCoro::Task<OcrResult> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // The page is found by its image path. An unknown path gives index -1 and so page 0,
            // which is in none of the sets as long as tests count from 1.
            if (failingPages.contains(int(workspace->imagePaths().indexOf(imagePath)) + 1))
                throw std::runtime_error("OCR_ERROR: engine failed");
            // A page without an entry gives a null image and is skipped. The pixels are offered
            // before the result is returned, so they are in place when the workspace receives the
            // words.
            if (const QImage handed = handedPixels.value(int(workspace->imagePaths().indexOf(imagePath)) + 1); !handed.isNull())
                DecodedPageImages::instance().offer(imagePath, handed);
            OcrResult result;
            result.fullText = QStringLiteral("page text");
            // A word over the whole page accounts for all its ink, unless the test says the
            // page read as nothing.
            const int page = int(workspace->imagePaths().indexOf(imagePath)) + 1;
            // Tested before wordlessPages, so a page in both sets gets these words. Row 0 spans y
            // = 13 to 27 around the baseline at 24, and row 11 spans 211 to 225 around 222: the
            // boxes follow the printed lines and the doubt left is the orientation.
            if (unknownWayPages.contains(page)) {
                result.orientationKnown = false;
                OcrElement line;
                line.text = result.fullText;
                result.lines = {line};
                for (int row = 0; row < 12; ++row) {
                    OcrElement word;
                    word.text = QStringLiteral("page");
                    word.rect = PageRect::fromXywh(10, 13 + 18 * row, 180, 14);
                    word.lineIndex = 0;
                    word.charStart = 0;
                    word.charEnd = 4;
                    result.words.append(word);
                }
            } else if (!wordlessPages.contains(page)) {
                // Asks the reader for the image's size, which for a PNG comes from the header, so
                // the page need not be decoded here.
                const QSize size = QImageReader(imagePath).size();
                OcrElement word;
                word.text = QStringLiteral("page");
                word.rect = PageRect::fromXywh(0, 0, size.width(), size.height());
                word.lineIndex = 0;
                // Characters 0 to 4 are "page" at the start of the full text "page text"; the
                // range must match the text if either is changed.
                word.charStart = 0;
                word.charEnd = 4;
                // The line takes over the word's rectangle, then gets the full text and drops the
                // line index and character range, which describe a word's place within a line.
                OcrElement line = word;
                line.text = result.fullText;
                line.lineIndex.reset();
                line.charStart.reset();
                line.charEnd.reset();
                result.words = {word};
                result.lines = {line};
            }
            co_return result;
        };
        // One object implements all four interfaces, so prompts and snack bars from different
        // ports end up in one set of lists.
        WorkspacePorts wp{&ports, &ports, &ports, &ports, nullptr};
        workspace = std::make_unique<WorkspaceController>(std::move(ws), wp, *library, ai, pending, temp);
        // One page at a time keeps the order of the OCR calls the same from run to run.
        workspace->setOcrParallelism(1);
        workspace->start();
        for (int i = 0; i < pages; ++i)
            ports.pick.append(writePrintedPng(path(QStringLiteral("page%1.png").arg(i + 1))));
        open();
        if (scan)
            this->scan();
        // Built after the scan, so the flow first sees a document that is already open and, unless
        // scan is false, read.
        flow = new ExportFlowController(*workspace, services.services(), {dialogs, printer, sharer}, *settings, clock);
    }

    // The reset must come first: settings, clock, services and the fakes are declared after
    // workspace and would otherwise be destroyed before it, while the flow still refers to them.
    ~Rig()
    {
        // The flow is the workspace's child and goes with it.
        workspace.reset();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    void open() { test::await(workspace->_pickDocument()); }
    // Can be called again after the page sets were changed. confirmBodies is not cleared with the
    // other two lists.
    void scan()
    {
        test::await(workspace->_runAiShield());
        // What the scan said is not the export's.
        ports.snacks.clear();
        ports.prompts.clear();
    }
    // Counts from 0, and the page must exist, since the result is dereferenced unchecked.
    ManualRedactionCanvasState &canvas(int page) { return *workspace->canvasAt(page); }
    CopilotBridge &bridge() { return workspace->bridge(); }
    // Detected rectangles on a page, placed by the engine.
    void detect(int page, const QList<PageRect> &rects, const QString &category = QStringLiteral("email"))
    {
        // All rectangles get the same text, "value"; a test that needs different words calls
        // placeFoundRects itself. A second call for a page adds to the boxes already there.
        QList<FoundRect> found;
        for (const PageRect &r : rects)
            found.append({r, QStringLiteral("value")});
        bridge().placeFoundRects(page, found, category);
    }
    // The page's box of the rectangle, detected or drawn, as the store holds it.
    std::optional<Redaction> boxAt(int page, const PageRect &rect) const
    {
        // The rectangles are compared exactly, so a box that was moved or resized is not found
        // under its old rectangle and the result is null.
        for (const Redaction &box : workspace->bridge().store().redactions(page)) {
            if (box.rect == rect)
                return box;
        }
        return std::nullopt;
    }
    void exportRedacted() { test::await(flow->_exportRedactedPdf()); }
    // The flow on the real export service and the rig's real library.
    void useRealServices()
    {
        // The old flow goes first, so two flows do not work on one workspace; as a QObject it also
        // leaves its parent's list of children. From here on, the FakeServices lists stay as they
        // are, and documents() shows the real output.
        delete flow;
        flow = new ExportFlowController(*workspace, ExportFlowServices::real(*library, services.outputFolder),
                                        {dialogs, printer, sharer}, *settings, clock);
    }
    void exportRaw() { test::await(flow->_exportRawPdf()); }
    QStringList askedTitles() const
    {
        QStringList titles;
        for (const ExportQuestion &q : dialogs->asked)
            titles.append(q.title);
        return titles;
    }
    QString lastSnack() const { return ports.snacks.isEmpty() ? QString() : ports.snacks.last(); }
    // Sorted by name, so a test can compare the whole list.
    QStringList documents() const { return QDir(services.outputFolder).entryList(QDir::Files, QDir::Name); }
};

} // namespace extest
