// The window while a scanned PDF opens: the real Scanner screen, the PDF service rendering at
// 300 dpi, the canvases, and with --ocr the host's Tesseract engine recognising pages as they
// arrive, as the program does. A 10 ms timer on the UI thread sees how long the window stops
// answering; after the intake every page is visited in turn, and the process's peak memory
// is read at the end.
//   build/bench/workspace/bench_window [pages] [--ocr] [--before]      (50 by default)
// With --ocr the timer watches on through the scan (until every page is recognised), "Redact
// all PII", its Undo (the toolbar's chip), Redo (Ctrl+Shift+Z on the page) and the export (the
// export flow on the real services, to a PDF and its CSV log in a temporary folder; its
// questions and sheets answered at once, its progress dialog shown) before paging. With
// --phases FILE it writes each phase's start there for the control. --before runs the OCR
// workers as they ran before they were lowered below the window (and reads pages whole, word
// images through PNG); --whole-pages only reads
// pages whole; --workers-unlowered only runs the OCR workers at the window's own priority
// throughout; --workers-niced runs them below it by their nice value, each worker with an engine
// from the first page, as the program did before its workers yielded to the window alone.
//   build/bench/workspace/bench_window --control FILE [PHASES]
// is the control: a bare window with the same timer, watching until FILE exists; run beside the
// program, it shows what the machine's load alone does to a window, over the whole run and in
// each phase the program wrote to PHASES (run_window.sh).
// Goals: the longest UI stretch under 50 ms; peak memory flat in the page count (run it at
// 20, 100 and 200 pages: bench/workspace/run_window.sh).
// Under Xvfb (xvfb-run -a -s "-screen 0 1280x800x24" with QT_QPA_PLATFORM=xcb) it paints as
// on a desktop; otherwise it runs offscreen.

#include "../cpu_time.h"
#include "../noisy_scan_pdf.h"
#include "../ui_heartbeat.h"
#include "base/clock.h"
#include "services/settings/redaction_settings.h"
#include "window_phases.h"
#include "workspace/export/export_flow_controller.h"
#include "workspace/export/widget_export_dialogs.h"
#include "workspace/floating_toolbar.h"
#include "channel/binary_messenger.h"
#include "host/linux/omp_thread_limit.h"
#include "detection/redaction_intent.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/word_image_encoding.h"
#include "services/library/library_service.h"
#include "services/ocr/ocr_service.h"
#include "services/pdf/pdf_service.h"
#include "base/temp_folder.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/document_picker_screen.h"
#include "workspace/page_pager.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QToolButton>
#include <QWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

using namespace quendral;
using quendral::bench::cpuSeconds;
using quendral::bench::Heartbeat;
using quendral::bench::Phase;
using quendral::bench::PhaseLog;
using quendral::bench::waitUntil;

namespace {

struct PickOne : FileDialogs {
    QString path;
    QCoro::Task<QStringList> pickDocuments() override { co_return QStringList{path}; }
};

// A field of the process's status, in kB (-1 when it cannot be read).
qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void printWatch(const char *what, const Heartbeat &heartbeat)
{
    std::printf("%s: longest UI gap %.0f ms (%.0f ms of it waiting for a core), %d gap(s) over 500 ms, %d over 50 ms; "
                "longest UI-thread CPU between two ticks %.0f ms\n",
                what, heartbeat.longestMs(), heartbeat.longestWaitMs(), heartbeat.freezes(), heartbeat.stalls(),
                heartbeat.longestCpuMs());
}

// The export's questions and sheets answered as a person going straight through does: yes,
// every page, Save, into `folder`. Its progress dialog is the window's own.
class AnsweringExportDialogs final : public WidgetExportDialogs {
public:
    AnsweringExportDialogs(QWidget *screen, RouteNavigator &navigator, QString folder)
        : WidgetExportDialogs(screen, navigator), m_folder(std::move(folder))
    {
    }
    QStringList saved;
    QCoro::Task<bool> ask(ExportQuestion) override { co_return true; }
    QCoro::Task<std::optional<QList<int>>> pickPages(int pageCount, QList<int> unavailable, bool) override
    {
        QList<int> pages;
        for (int page = 0; page < pageCount; ++page)
            if (!unavailable.contains(page))
                pages.append(page);
        co_return pages;
    }
    QCoro::Task<std::optional<HandOverChoice>> handOver(HandOverSheetModel) override { co_return HandOverChoice::save; }
    QCoro::Task<std::optional<QString>> saveFile(SaveRequest request) override
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("redacted.%1").arg(request.defaultSuffix));
        saved.append(path);
        co_return path;
    }

private:
    QString m_folder;
};

QToolButton *toolbarChip(DocumentPickerScreen &screen, const QString &label)
{
    for (QToolButton *chip : screen.toolbar()->findChildren<QToolButton *>())
        if (chip->text() == label && chip->isVisible() && chip->isEnabled())
            return chip;
    return nullptr;
}

qsizetype blackoutCount(WorkspaceController &controller)
{
    qsizetype bars = 0;
    for (int page = 0; page < controller.pageCount(); ++page)
        bars += controller.bridge().getExportRects(page).size();
    return bars;
}

// The window for `ms` more, once the step answered: the canvases repaint and settle.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Undo of "Redact all PII" by the toolbar's chip, Redo by Ctrl+Shift+Z on the page, and the
// export through the flow's Export chip; false with a word on stderr when a step did not do
// what it should.
bool undoRedoAndExport(DocumentPickerScreen &screen, PhaseLog &phases, AnsweringExportDialogs &dialogs)
{
    WorkspaceController &controller = screen.controller();
    const qsizetype redacted = blackoutCount(controller);
    QToolButton *undo = toolbarChip(screen, QStringLiteral("Undo"));
    if (redacted == 0 || !undo) {
        std::fprintf(stderr, "nothing to undo after Redact all PII (%lld black-outs)\n", qlonglong(redacted));
        return false;
    }
    phases.begin("Undo");
    Heartbeat undoing(10, true);
    undo->click();
    settle(3000);
    printWatch("Undo, and 3 s after", undoing);
    if (blackoutCount(controller) != 0) {
        std::fprintf(stderr, "Undo left %lld black-outs\n", qlonglong(blackoutCount(controller)));
        return false;
    }
    phases.begin("Redo");
    Heartbeat redoing(10, true);
    QWidget *page = screen.canvasWidget(controller.currentPage());
    QCoreApplication::postEvent(page, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    QCoreApplication::postEvent(page, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    settle(3000);
    printWatch("Redo, and 3 s after", redoing);
    if (blackoutCount(controller) != redacted) {
        std::fprintf(stderr, "Redo gave %lld black-outs, not %lld\n", qlonglong(blackoutCount(controller)), qlonglong(redacted));
        return false;
    }
    phases.begin("export");
    Heartbeat exporting(10, true);
    QElapsedTimer wall;
    wall.start();
    toolbarChip(screen, QStringLiteral("Export"))->click();
    const bool done = waitUntil([&] { return dialogs.saved.size() == 2 && !controller.isExporting(); }, 600'000);
    const double exportS = double(wall.nsecsElapsed()) / 1e9;
    settle(1000);
    printWatch("export, and 1 s after", exporting);
    if (!done || !QFile::exists(dialogs.saved.value(0)) || !QFile::exists(dialogs.saved.value(1))) {
        std::fprintf(stderr, "the export saved %lld file(s): %s\n", qlonglong(dialogs.saved.size()),
                     qPrintable(dialogs.saved.join(QStringLiteral(", "))));
        return false;
    }
    std::printf("export to the PDF and its log: %.2f s\n", exportS);
    return true;
}

// Each phase's longest gap read from the session's ticks, the way the control reads its own.
void printPhaseGaps(const Heartbeat &session, const QString &phasesPath)
{
    for (const Phase &phase : bench::readPhases(phasesPath))
        std::printf("program, %s: longest UI gap %.0f ms\n", phase.name.constData(), bench::longestGapInMs(session, phase));
}

} // namespace

int main(int argc, char **argv)
{
    ensureOmpThreadLimit(argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "quendral.*.debug=false");
    QApplication app(argc, argv);
    int pages = 50;
    bool ocr = false;
    QString phasesPath;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--control") == 0 && i + 1 < argc)
            return bench::runControlWindow(QString::fromLocal8Bit(argv[i + 1]),
                                           i + 2 < argc ? QString::fromLocal8Bit(argv[i + 2]) : QString());
        if (qstrcmp(argv[i], "--phases") == 0 && i + 1 < argc) {
            phasesPath = QString::fromLocal8Bit(argv[++i]);
        } else if (qstrcmp(argv[i], "--ocr") == 0) {
            ocr = true;
        } else if (qstrcmp(argv[i], "--whole-pages") == 0) {
            TesseractOcrChannel::readInParts = false;
        } else if (qstrcmp(argv[i], "--workers-unlowered") == 0) {
            TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::equal;
        } else if (qstrcmp(argv[i], "--workers-niced") == 0) {
            // As the program ran before the workers yielded to the window alone.
            TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::lowered;
            TesseractOcrChannel::warmAllEngines = true;
        } else if (qstrcmp(argv[i], "--before") == 0) {
            TesseractOcrChannel::readInParts = false;
            TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::equal;
            WordImageEncoding::uncompressed = false;
        } else {
            pages = QString::fromLocal8Bit(argv[i]).toInt();
        }
    }

    QTemporaryDir dir;
    if (phasesPath.isEmpty())
        phasesPath = dir.filePath(QStringLiteral("phases"));
    const QString pdfPath = dir.filePath(QStringLiteral("scanned.pdf"));
    writeNoisyScanPdf(pdfPath, pages);

    TempFolder temp(dir.filePath(QStringLiteral("tmp")));
    PdfService pdf(temp);
    LibraryService library(dir.filePath(QStringLiteral("library")));
    QCoro::waitFor(library.init());
    auto [host, appEnd] = BinaryMessenger::createPair();
    RegisterOcrChannel(host);
    auto client = std::make_shared<OcrService>(appEnd);
    WorkspaceServices services;
    services.openPdf = [&pdf](QString path) { return pdf.openDocument(path); };
    services.renderPage = [&pdf](std::shared_ptr<PdfDocument> document, int n) {
        return pdf.renderPageToImage(document, n);
    };
    services.extractText = [client](QString path) { return client->extractText(path); };
    services.recogniseDuringIntake = ocr;
    PickOne dialogs;
    dialogs.path = pdfPath;
    WorkspacePorts ports;
    ports.fileDialogs = &dialogs;
    DocumentPickerScreen screen(services, library, ports);
    screen.resize(1280, 760);
    screen.show();
    RedactionSettings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
    QCoro::waitFor(settings.setIncludeCsvLog(true));
    QDir().mkpath(dir.filePath(QStringLiteral("saved")));
    auto exportDialogs = std::make_shared<AnsweringExportDialogs>(&screen, screen.navigator(), dir.filePath(QStringLiteral("saved")));
    ExportFlowPorts exportPorts;
    exportPorts.dialogs = exportDialogs;
    auto *exportFlow = new ExportFlowController(screen.controller(),
                                                ExportFlowServices::real(library, dir.filePath(QStringLiteral("documents"))),
                                                exportPorts, settings, Clock::system());
    exportFlow->install();
    waitUntil([] { return false; }, 300);

    const qint64 hwmBefore = statusKb("VmHWM:");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::optional<PhaseLog> phases(std::in_place, phasesPath);
    Heartbeat session(10);
    session.keepTicks();
    phases->begin("open");
    std::optional<Heartbeat> heartbeat;
    heartbeat.emplace(10, true);
    WorkspaceController &controller = screen.controller();
    QCoro::waitFor(controller._pickDocument());
    if (controller.imagePaths().size() != pages) {
        std::fprintf(stderr, "intake gave %lld pages, not %d\n", qlonglong(controller.imagePaths().size()), pages);
        return 1;
    }
    const double open = double(wall.nsecsElapsed()) / 1e9;
    const double longest = heartbeat->longestMs();
    const double longestCpu = heartbeat->longestCpuMs();
    const double longestWait = heartbeat->longestWaitMs();
    const int stalls = heartbeat->stalls();
    const double stalled = heartbeat->stalledMs();
    const double openCpu = cpuSeconds() - cpuBefore;
    const Heartbeat &intake = *heartbeat;
    std::printf("%d scanned pages%s, platform %s\n", pages, ocr ? ", recognised as they arrive" : "",
                qPrintable(QGuiApplication::platformName()));
    printWatch("open", intake);
    double longestWatched = intake.longestMs();
    int freezesWatched = intake.freezes();
    heartbeat.reset();
    if (ocr) {
        // On through the scan, which waits for every page's recognition, and "Redact all PII".
        phases->begin("scan");
        Heartbeat scan(10, true);
        QCoro::waitFor(controller._runAiShield());
        const double scanned = double(wall.nsecsElapsed()) / 1e9;
        printWatch("scan, until every page is recognised", scan);
        phases->begin("Redact all PII");
        Heartbeat redact(10, true);
        const RedactionIntent redactAll(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll);
        QCoro::waitFor(controller.bridge().executeIntent(redactAll));
        printWatch("Redact all PII", redact);
        // What the window does with the black-outs once the command has answered: the canvases
        // repaint and the pages settle.
        phases->begin("after Redact all PII");
        Heartbeat after(10, true);
        waitUntil([] { return false; }, 3000);
        printWatch("the 3 s after Redact all PII", after);
        std::printf("  after Redact all PII, the longest gap: %.0f ms of UI-thread CPU, %.0f ms waiting for a core\n", after.longestCpuMs(),
                    after.longestWaitMs());
        longestWatched = std::max({longestWatched, scan.longestMs(), redact.longestMs(), after.longestMs()});
        freezesWatched += scan.freezes() + redact.freezes() + after.freezes();
        std::printf("open to recognised: %.2f s; watched from open to redacted: longest UI gap %.0f ms, %d gap(s) "
                    "over 500 ms\n",
                    scanned, longestWatched, freezesWatched);
        if (!undoRedoAndExport(screen, *phases, *exportDialogs))
            return 1;
        phases.reset();
        printPhaseGaps(session, phasesPath);
        std::fflush(stdout);
    }
    phases.reset();

    // Every page in view once, as a reader pages through.
    heartbeat.emplace(10, true);
    for (int i = 0; i < pages; ++i) {
        screen.pager()->jumpToPage(i);
        if (!waitUntil([&] { return screen.canvasWidget(i) && screen.canvasWidget(i)->isImageLoaded(); }, 60000)) {
            std::fprintf(stderr, "page %d never showed\n", i + 1);
            return 1;
        }
        QCoreApplication::processEvents();
    }
    const double longestPaging = heartbeat->longestMs();
    heartbeat.reset();

    std::printf("open: %.2f s wall, %.2f CPU s; longest UI stretch %.0f ms (goal < 50; %.0f ms of it waiting for a "
                "core), longest UI thread CPU between two ticks %.0f ms, %d stretch(es) over 50 ms, %.2f s in them\n",
                open, openCpu, longest, longestWait, longestCpu, stalls, stalled / 1e3);
    std::printf("paging through every page: longest UI stretch %.0f ms\n", longestPaging);
    std::printf("peak memory %.0f MB (%.0f MB before the document), now %.0f MB\n", statusKb("VmHWM:") / 1024.0,
                hwmBefore / 1024.0, statusKb("VmRSS:") / 1024.0);
    return 0;
}
