// Page OCR through the host's Tesseract handler (decode, recognise, build the reply) on a sparse
// and a dense 300-dpi Letter page, alone and with several pages in flight.
//
//   bench_ocr                      run the benchmarks
//   bench_ocr --write-pages DIR    write sparse.png and dense.png for the command-line comparison

#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "host/linux/omp_thread_limit.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/tesseract_ocr_engine.h"

#include <QCoroTask>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace quendral;

namespace {

const QStringList vocabulary{"account", "balance", "statement", "payment", "invoice", "period",  "customer",
                             "number",  "address", "service",   "charges", "total",   "previous", "amount",
                             "due",     "date",    "credit",    "monthly", "summary", "reference"};

QImage letterPage(int lineCount, int wordsPerLine)
{
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(lineCount > 20 ? 34 : 50); // 8 pt for the dense page, 12 pt for the sparse one
    painter.setFont(font);
    const int step = lineCount > 20 ? 55 : 120;
    int n = 0;
    for (int line = 0; line < lineCount; ++line) {
        QStringList words;
        for (int w = 0; w < wordsPerLine; ++w)
            words << vocabulary[(n++ * 7 + line) % vocabulary.size()];
        painter.drawText(150, 200 + line * step, words.join(' '));
    }
    return page;
}

struct Pages {
    QTemporaryDir dir;
    QString sparse;
    QString dense;
    Pages()
    {
        sparse = dir.filePath("sparse.png"); // about 30 words
        dense = dir.filePath("dense.png");   // 55 lines, 770 words
        letterPage(5, 6).save(sparse);
        letterPage(55, 14).save(dense);
    }
};

struct Harness {
    std::shared_ptr<BinaryMessenger> host;
    std::shared_ptr<BinaryMessenger> app;
    Harness()
    {
        std::tie(host, app) = BinaryMessenger::createPair();
        RegisterOcrChannel(host);
    }
    void run(const QString &path, int inFlight)
    {
        QCoro::waitFor([](std::shared_ptr<BinaryMessenger> app, QString path, int inFlight) -> QCoro::Task<> {
            const MethodChannel channel(visionOcrChannelName(), app);
            std::vector<QCoro::Task<QVariant>> calls;
            for (int i = 0; i < inFlight; ++i)
                calls.push_back(channel.invokeMethod(QStringLiteral("extractText"), QVariantMap{{QStringLiteral("imagePath"), path}}));
            for (auto &call : calls)
                co_await std::move(call);
        }(app, path, inFlight));
    }
};

Pages *pages = nullptr;
Harness *harness = nullptr;

void pageThroughHandler(benchmark::State &state, bool dense)
{
    const QString path = dense ? pages->dense : pages->sparse;
    harness->run(path, 1); // the engine's one-time start is not part of a page
    for (auto _ : state)
        harness->run(path, 1);
    state.SetItemsProcessed(state.iterations());
}

void pagesInFlight(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    harness->run(pages->dense, inFlight);
    for (auto _ : state)
        harness->run(pages->dense, inFlight);
    state.SetItemsProcessed(state.iterations() * inFlight);
    state.counters["pages_per_minute"] =
        benchmark::Counter(double(state.iterations() * inFlight) * 60, benchmark::Counter::kIsRate);
}

// Recognition alone and the fitting of its word boxes to the ink alone, on the same page.
void recognitionOnly(benchmark::State &state, bool dense)
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")})) {
        state.SkipWithError("no English Tesseract data");
        return;
    }
    const QImage page = TesseractOcrEngine::readImage(dense ? pages->dense : pages->sparse);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.recogniseLayout(page));
}

void fittingOnly(benchmark::State &state, bool dense)
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")})) {
        state.SkipWithError("no English Tesseract data");
        return;
    }
    const TesseractOcrEngine::Layout layout =
        engine.recogniseLayout(TesseractOcrEngine::readImage(dense ? pages->dense : pages->sparse));
    for (auto _ : state)
        benchmark::DoNotOptimize(TesseractOcrEngine::fitToInk(layout));
}

} // namespace

BENCHMARK_CAPTURE(recognitionOnly, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK_CAPTURE(fittingOnly, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(recognitionOnly, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);
BENCHMARK_CAPTURE(fittingOnly, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(pageThroughHandler, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK_CAPTURE(pageThroughHandler, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);
BENCHMARK(pagesInFlight)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(QThread::idealThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(10);

int main(int argc, char **argv)
{
    ensureOmpThreadLimit(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Pages made;
    if (argc == 3 && std::strcmp(argv[1], "--write-pages") == 0) {
        QDir out(QString::fromLocal8Bit(argv[2]));
        return QFile::copy(made.sparse, out.filePath("sparse.png")) && QFile::copy(made.dense, out.filePath("dense.png"))
                   ? 0
                   : 1;
    }
    pages = &made;
    Harness served;
    harness = &served;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
