// The window while a scanned PDF opens: the real Scanner screen, the PDF service rendering at
// 300 dpi, the canvases, and with --ocr the host's Tesseract engine recognising pages as they
// arrive, as the program does. A 10 ms timer on the UI thread sees how long the window stops
// answering; after the intake every page is visited in turn, and the process's peak memory
// is read at the end.
//   build/bench/workspace/bench_window [pages] [--ocr] [--before]      (50 by default)
// With --ocr the timer watches on through the scan (until every page is recognised) and "Redact
// all PII" before paging. --before runs the OCR workers as they ran before they were lowered
// below the window (and reads pages whole, word images through PNG); --whole-pages only reads
// pages whole; --workers-unlowered only runs the OCR workers at the window's own priority
// throughout; --workers-niced runs them below it by their nice value, each worker with an engine
// from the first page, as the program did before its workers yielded to the window alone.
//   build/bench/workspace/bench_window --control FILE
// is the control: a bare window with the same timer, watching until FILE exists; run beside the
// program, it shows what the machine's load alone does to a window (run_window.sh).
// Goals: the longest UI stretch under 50 ms; peak memory flat in the page count (run it at
// 20, 100 and 200 pages: bench/workspace/run_window.sh).
// Under Xvfb (xvfb-run -a -s "-screen 0 1280x800x24" with QT_QPA_PLATFORM=xcb) it paints as
// on a desktop; otherwise it runs offscreen.

#include "../cpu_time.h"
#include "../noisy_scan_pdf.h"
#include "../ui_heartbeat.h"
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
#include <QFile>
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
using quendral::bench::waitUntil;

namespace {

struct PickOne : FileDialogs {
    QString path;
    QCoro::Task<QStringList> pickDocuments() override { co_return QStringList{path}; }
};

// How long the calling thread has waited, runnable, for a core: the second field of its
// schedstat, in nanoseconds (0 where the kernel keeps none).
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
    std::printf("%s: longest UI gap %.0f ms, %d gap(s) over 500 ms, %d over 50 ms\n", what, heartbeat.longestMs(),
                heartbeat.freezes(), heartbeat.stalls());
}

// A bare window with the same timer, until `until` exists.
int runControl(const QString &until)
{
    QWidget window;
    window.resize(1280, 760);
    window.show();
    waitUntil([] { return false; }, 300);
    Heartbeat heartbeat(10, true);
    waitUntil([&until] { return QFile::exists(until); }, 24 * 3600 * 1000);
    printWatch("control window", heartbeat);
    return 0;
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
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--control") == 0 && i + 1 < argc)
            return runControl(QString::fromLocal8Bit(argv[i + 1]));
        if (qstrcmp(argv[i], "--ocr") == 0) {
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
    waitUntil([] { return false; }, 300);

    const qint64 hwmBefore = statusKb("VmHWM:");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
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
        Heartbeat scan(10, true);
        QCoro::waitFor(controller._runAiShield());
        const double scanned = double(wall.nsecsElapsed()) / 1e9;
        printWatch("scan, until every page is recognised", scan);
        Heartbeat redact(10, true);
        const RedactionIntent redactAll(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll);
        QCoro::waitFor(controller.bridge().executeIntent(redactAll));
        printWatch("Redact all PII", redact);
        // What the window does with the black-outs once the command has answered: the canvases
        // repaint and the pages settle.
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
        std::fflush(stdout);
    }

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
