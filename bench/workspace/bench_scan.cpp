// The Scan of a 20-page document of generated text pages: the workspace's scan run over the
// app's OCR client, the channel and the host's Tesseract engine, once with one page in OCR at a
// time and once with as many as there are cores. Prints both times and their ratio, which
// comes close to the core count when pages really run side by side.
//
// Then intake and scan as one run on a document of scanned pages (one 300-dpi JPEG a page):
// open + render of every page, then the scan, once with pages recognised only when the scan
// asks and once with recognition starting as pages arrive. Prints both with pages per minute.
// Run: bench_scan [pages] [scanned PDF to write and keep]
//
// Not a Google Benchmark: one scan is many seconds long, and the figure wanted is the ratio of
// two whole runs.

#include "channel/binary_messenger.h"
#include "host/linux/omp_thread_limit.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "services/ocr/ocr_service.h"
#include "services/pdf/pdf_service.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <QCoroTask>

#include <cstdio>
#include <vector>

using namespace quendral;

namespace {

const QStringList vocabulary{"account", "balance", "statement", "payment", "invoice", "period",  "customer",
                             "number",  "address", "service",   "charges", "total",   "previous", "amount",
                             "due",     "date",    "credit",    "monthly", "summary", "reference"};

// Letter pages of 12-point text, each page's words in another order.
void writeDocument(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    int n = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 24; ++line) {
            QStringList words;
            for (int w = 0; w < 8; ++w)
                words << vocabulary[(n++ * 7 + line + page) % vocabulary.size()];
            painter.drawText(QPointF(54, 72 + line * 26), words.join(' '));
        }
    }
}

// Scanned pages: each a 300-dpi photograph of a text page, slightly grey and noisy, stored as
// one JPEG image filling the page.
void writeScannedDocument(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter pdf(&writer);
    int n = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        QImage scan(2550, 3300, QImage::Format_RGB32);
        scan.fill(QColor(246, 244, 240));
        {
            QPainter painter(&scan);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(50);
            painter.setFont(font);
            painter.setPen(QColor(30, 30, 35));
            for (int line = 0; line < 24; ++line) {
                QStringList words;
                for (int w = 0; w < 8; ++w)
                    words << vocabulary[(n++ * 7 + line + page) % vocabulary.size()];
                painter.drawText(QPointF(225, 300 + line * 108), words.join(' '));
            }
        }
        quint32 seed = 2463534242u + quint32(page);
        for (int y = 0; y < scan.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(scan.scanLine(y));
            for (int x = 0; x < scan.width(); ++x) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                const int d = int(seed % 9) - 4;
                const QRgb p = row[x];
                row[x] = qRgb(qBound(0, qRed(p) + d, 255), qBound(0, qGreen(p) + d, 255), qBound(0, qBlue(p) + d, 255));
            }
        }
        pdf.drawImage(QRect(0, 0, 2550, 3300), scan);
    }
}

struct PickOne : FileDialogs {
    QString path;
    QCoro::Task<QStringList> pickDocuments() override { co_return QStringList{path}; }
};

} // namespace

int main(int argc, char **argv)
{
    ensureOmpThreadLimit(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "quendral.*.debug=false");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const int cores = QThread::idealThreadCount();

    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("document.pdf"));
    writeDocument(pdfPath, pages);

    TempFolder temp(dir.filePath(QStringLiteral("tmp")));
    PdfService pdf(temp);
    auto [host, appEnd] = BinaryMessenger::createPair();
    RegisterOcrChannel(host);
    auto ocr = std::make_shared<OcrService>(appEnd);
    WorkspaceServices services;
    services.openPdf = [&pdf](QString path) { return pdf.openDocument(path); };
    services.renderPage = [&pdf](std::shared_ptr<PdfDocument> document, int n) {
        return pdf.renderPageToImage(document, n);
    };
    services.extractText = [ocr](QString path) { return ocr->extractText(path); };
    PickOne dialogs;
    dialogs.path = pdfPath;
    WorkspacePorts ports;
    ports.fileDialogs = &dialogs;
    LibraryService library(dir.filePath(QStringLiteral("library")));
    QCoro::waitFor(library.init());
    AiService ai;
    PendingFilePath pending;
    WorkspaceController controller(services, ports, library, ai, pending, temp);
    controller.start();

    QCoro::waitFor(controller._pickDocument());
    if (controller.imagePaths().size() != pages) {
        std::fprintf(stderr, "intake gave %lld pages, not %d\n", qlonglong(controller.imagePaths().size()), pages);
        return 1;
    }

    const auto scan = [&](int inFlight) {
        controller.setOcrParallelism(inFlight);
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(controller._runAiShield());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!controller.failedPages().isEmpty() || controller.scannedPageCount() != pages) {
            std::fprintf(stderr, "the scan failed on %lld page(s)\n", qlonglong(controller.failedPages().size()));
            std::exit(1);
        }
        return seconds;
    };

    // Every worker's engine starts once; that start is no part of a page.
    QCoro::waitFor([](std::shared_ptr<OcrService> ocr, QString page, int calls) -> QCoro::Task<> {
        std::vector<QCoro::Task<OcrResult>> warmUp;
        for (int i = 0; i < calls; ++i)
            warmUp.push_back(ocr->extractText(page));
        for (auto &call : warmUp)
            co_await std::move(call);
    }(ocr, controller.imagePaths().first(), cores));
    const double serial = scan(1);
    const double parallel = scan(cores);
    std::printf("%d pages, in-flight limit 1: %.2f s (%.2f s per page)\n", pages, serial, serial / pages);
    std::printf("%d pages, in-flight limit %d (cores): %.2f s (%.2f s per page)\n", pages, cores, parallel,
                parallel / pages);
    std::printf("ratio: %.2f (goal: close to %d)\n", serial / parallel, cores);

    // Intake and scan of scanned pages, as one run.
    const QString scannedPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("scanned.pdf"));
    writeScannedDocument(scannedPath, pages);
    dialogs.path = scannedPath;
    const auto intakeAndScan = [&](bool early, int renders) {
        WorkspaceServices run = services;
        run.recogniseDuringIntake = early;
        WorkspaceController workspace(run, ports, library, ai, pending, temp);
        workspace.start();
        workspace.setOcrParallelism(renders);
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(workspace._pickDocument());
        const double intake = double(timer.nsecsElapsed()) / 1e9;
        workspace.setOcrParallelism(cores);
        QCoro::waitFor(workspace._runAiShield());
        const double total = double(timer.nsecsElapsed()) / 1e9;
        if (workspace.imagePaths().size() != pages || !workspace.failedPages().isEmpty()) {
            std::fprintf(stderr, "the scanned run failed\n");
            std::exit(1);
        }
        std::printf("scanned, %d page(s) rendering at once, %s: intake %.2f s, intake + scan %.2f s "
                    "(%.1f pages per minute)\n",
                    renders, early ? "recognition as pages arrive" : "recognition when the scan asks", intake, total,
                    pages * 60.0 / total);
    };
    // One page at a time, then the scan: how intake and scan ran before they overlapped.
    intakeAndScan(false, 1);
    intakeAndScan(false, cores);
    intakeAndScan(true, cores);
    return 0;
}
