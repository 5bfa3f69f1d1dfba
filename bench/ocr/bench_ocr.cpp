// Page OCR through the host's Tesseract handler (decode, recognise, build the reply) on a sparse
// and a dense 300-dpi Letter page, alone and with several pages in flight.
//
//   bench_ocr                      run the benchmarks
//   bench_ocr --write-pages DIR    write sparse.png and dense.png for the command-line comparison
//   bench_ocr --orientation        how often, and at what cost, orientation detection and the
//                                  best of four turned readings each name a turned page's turn

#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "host/linux/omp_thread_limit.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/linux/word_image_encoding.h"
#include "noisy_scan.h"

#include <QCoroTask>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <cstdio>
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

// The orientation step: detection alone, and one more reading at another turn (what each
// turn tried costs when a page does not read well as detected).
void orientationDetection(benchmark::State &state, bool dense)
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")})) {
        state.SkipWithError("no English Tesseract data");
        return;
    }
    const QImage page = TesseractOcrEngine::readImage(dense ? pages->dense : pages->sparse);
    const QImage padded = OcrPageFrame::pad(OcrPageFrame::flatten(page.transformed(QTransform().rotate(180))));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.detectOrientation(padded));
}

void readingAtOneTurn(benchmark::State &state, bool dense)
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")})) {
        state.SkipWithError("no English Tesseract data");
        return;
    }
    const QImage page = TesseractOcrEngine::readImage(dense ? pages->dense : pages->sparse);
    const QImage padded = OcrPageFrame::pad(OcrPageFrame::flatten(page));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.recogniseInFrame(padded, OcrPageFrame(page.size(), 0, 1)));
}

// A table: for pages of 1 to 12 lines in three faces, turned each way, whether detection and
// whether the best-scoring of four readings name the turn, and the seconds each takes.
int orientationTable()
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")}))
        return 1;
    int detectionRight = 0;
    int readingRight = 0;
    int cases = 0;
    double detectionSeconds = 0;
    double readingSeconds = 0;
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "Liberation Mono"}) {
        for (const auto &[lines, words] : {std::pair{1, 4}, std::pair{3, 6}, std::pair{12, 10}}) {
            QImage upright = letterPage(lines, words);
            if (std::strcmp(family, "DejaVu Sans") != 0) {
                upright.fill(Qt::white);
                QPainter painter(&upright);
                QFont font(QString::fromLatin1(family));
                font.setPixelSize(lines > 20 ? 34 : 50);
                painter.setFont(font);
                int n = 0;
                for (int line = 0; line < lines; ++line) {
                    QStringList text;
                    for (int w = 0; w < words; ++w)
                        text << vocabulary[(n++ * 7 + line) % vocabulary.size()];
                    painter.drawText(150, 200 + line * (lines > 20 ? 55 : 120), text.join(' '));
                }
            }
            for (int turns = 0; turns < 4; ++turns) {
                const QImage padded = OcrPageFrame::pad(OcrPageFrame::flatten(upright.transformed(QTransform().rotate(90 * turns))));
                // The frame turns the page back: four quarter turns less those it was turned.
                const int wanted = (4 - turns) % 4;
                QElapsedTimer timer;
                timer.start();
                const std::optional<int> detected = engine.detectOrientation(padded);
                detectionSeconds += timer.nsecsElapsed() / 1e9;
                timer.restart();
                int best = 0;
                double bestScore = -1;
                for (int t = 0; t < 4; ++t) {
                    const double score = engine.recogniseInFrame(padded, OcrPageFrame(padded.size(), 0, t)).score;
                    if (score > bestScore) {
                        bestScore = score;
                        best = t;
                    }
                }
                readingSeconds += timer.nsecsElapsed() / 1e9;
                ++cases;
                detectionRight += detected == wanted ? 1 : 0;
                readingRight += best == wanted ? 1 : 0;
                std::printf("%-16s %2d lines turned %3d: detection %s, four readings %s\n", family, lines, 90 * turns,
                            detected ? (*detected == wanted ? "right" : "wrong") : "none", best == wanted ? "right" : "wrong");
            }
        }
    }
    std::printf("detection: %d of %d right, %.2f s a page; four readings: %d of %d right, %.2f s a page\n",
                detectionRight, cases, detectionSeconds / cases, readingRight, cases, readingSeconds / cases);
    return 0;
}

} // namespace

BENCHMARK_CAPTURE(orientationDetection, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orientationDetection, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readingAtOneTurn, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readingAtOneTurn, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(recognitionOnly, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK_CAPTURE(fittingOnly, sparse, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(recognitionOnly, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);
BENCHMARK_CAPTURE(fittingOnly, dense, true)->Unit(benchmark::kMillisecond)->UseRealTime();
// Recognition of a dense noisy scan (see noisy_scan.h: grain makes the word images costly to
// deflate, as on real scans), one engine on the calling thread, with Tesseract's word images
// through PNG as the library does by default and as uncompressed PNM as the program has them:
// CPU time. Alternate them: --benchmark_filter=wordImages --benchmark_repetitions=4
// --benchmark_enable_random_interleaving=true
void wordImages(benchmark::State &state, bool uncompressed)
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")})) {
        state.SkipWithError("no English Tesseract data");
        return;
    }
    const QImage page = QImage::fromData(noisyScanJpeg(0, true), "JPEG");
    WordImageEncoding::uncompressed = uncompressed;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.recogniseLayout(page));
    WordImageEncoding::uncompressed = true;
}
BENCHMARK_CAPTURE(wordImages, png, false)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK_CAPTURE(wordImages, uncompressed, true)->Unit(benchmark::kMillisecond)->MinTime(5);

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
    if (argc == 2 && std::strcmp(argv[1], "--orientation") == 0)
        return orientationTable();
    pages = &made;
    Harness served;
    harness = &served;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
