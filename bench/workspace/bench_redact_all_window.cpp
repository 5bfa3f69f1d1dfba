// "Redact all PII" in the window: the real Scanner screen in its results view on recognised
// pages as dense as a filled form (about 135 black-outs a page), every page on its canvas, the
// screen repainting as the command's progress moves. A 10 ms timer on the UI thread sees how
// long the window stops answering.
//   build/bench/workspace/bench_redact_all_window [pages]      (200 by default)
// Goal: no UI stretch over 50 ms, whatever the page count.

#include "../form_pages.h"
#include "../ui_heartbeat.h"
#include "services/library/library_service.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/document_picker_screen.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <functional>
#include <optional>

using namespace quendral;
using quendral::bench::Heartbeat;
using quendral::bench::waitUntil;

namespace {

struct PickAll : FileDialogs {
    QStringList paths;
    QCoro::Task<QStringList> pickDocuments() override { co_return paths; }
};

OcrResult recognised(const bench::Page &page)
{
    OcrResult result;
    result.fullText = page.text;
    result.words = page.ocr.words;
    result.lines = page.ocr.lines;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "quendral.*.debug=false");
    QApplication app(argc, argv);
    const int pageCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;

    // One grainy page image, saved for every page: big enough to be taken as a scan.
    QTemporaryDir dir;
    QImage grain(850, 1100, QImage::Format_Grayscale8);
    QRandomGenerator rng(7);
    for (int y = 0; y < grain.height(); ++y) {
        uchar *row = grain.scanLine(y);
        for (int x = 0; x < grain.width(); ++x)
            row[x] = uchar(200 + rng.bounded(56));
    }
    const std::vector<bench::Page> pages = bench::makeDocument(pageCount, true);
    PickAll dialogs;
    QHash<QString, OcrResult> readings;
    for (int p = 0; p < pageCount; ++p) {
        const QString path = dir.filePath(QStringLiteral("page%1.png").arg(p + 1, 3, 10, QLatin1Char('0')));
        grain.save(path);
        dialogs.paths.append(path);
    }

    LibraryService library(dir.filePath(QStringLiteral("library")));
    QCoro::waitFor(library.init());
    WorkspaceServices services;
    // The temporary copies keep the picked file's order: the page's reading by its place.
    auto order = std::make_shared<QHash<QString, int>>();
    services.extractText = [&pages, order](QString path) -> QCoro::Task<OcrResult> {
        const int index = order->value(path, int(order->size()));
        order->insert(path, index);
        co_return recognised(pages.at(std::size_t(index) % pages.size()));
    };
    WorkspacePorts ports;
    ports.fileDialogs = &dialogs;
    DocumentPickerScreen screen(services, library, ports);
    screen.resize(1280, 760);
    screen.show();
    WorkspaceController &controller = screen.controller();
    controller.setOcrParallelism(1); // pages read in page order, so each gets its own reading
    QCoro::waitFor(controller._pickDocument());
    QCoro::waitFor(controller._runAiShield());
    if (controller.scannedPageCount() != pageCount ||
        !waitUntil([&] { return screen.canvasWidget(0) && screen.canvasWidget(0)->isImageLoaded(); }, 60000)) {
        std::fprintf(stderr, "the results view never showed %d pages\n", pageCount);
        return 1;
    }
    waitUntil([] { return false; }, 300);

    std::optional<Heartbeat> heartbeat;
    heartbeat.emplace(10);
    QElapsedTimer wall;
    wall.start();
    const IntentResult result = QCoro::waitFor(controller.bridge().executeIntent(
        RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll)));
    const double runS = double(wall.nsecsElapsed()) / 1e9;
    waitUntil([] { return false; }, 100);
    const double longest = heartbeat->longestMs();
    const double longestCpu = heartbeat->longestCpuMs();
    heartbeat.reset();

    qsizetype bars = 0;
    for (int p = 0; p < pageCount; ++p)
        bars += controller.bridge().store().blackouts(p).size();
    std::printf("%d pages, %.0f black-outs a page, platform %s\n", pageCount, double(bars) / pageCount,
                qPrintable(QGuiApplication::platformName()));
    std::printf("Redact all PII: %.2f s; longest UI stretch %.0f ms (goal <= 50), longest UI thread CPU between two "
                "ticks %.0f ms\n",
                runS, longest, longestCpu);
    std::printf("reply: %s\n", qPrintable(result.message.section(u'\n', 0, 0)));
    return 0;
}
