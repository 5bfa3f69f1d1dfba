// The Scan of a 20-page document of generated text pages: the workspace's scan run over the
// app's OCR client, the channel and the host's Tesseract engine, once with one page in OCR at a
// time and once with as many as there are cores. Prints both times and their ratio, which
// comes close to the core count when pages really run side by side.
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
#include "services/temp_folder.h"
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
        if (!controller.failedPages().isEmpty() || controller.pageResults().size() != pages) {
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
    return 0;
}
