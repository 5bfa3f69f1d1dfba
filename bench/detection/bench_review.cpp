// The review's own cost on a 300 dpi Letter page (2550 x 3300): decode, compose the black-outs
// and encode PNG, set against the OCR of the same composed page through the host's Tesseract
// handler, which the review pays for every examined page anyway.

#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "detection/review_page.h"
#include "host/linux/omp_thread_limit.h"
#include "host/linux/tesseract_ocr_channel.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quendral;

namespace {

// The test page on disk and its black-outs. The files live in dir and vanish with this object, so
// it must outlast the benchmarks. Drawing the text needs a QGuiApplication.
struct Page {
    QTemporaryDir dir;
    QString path;
    QString composedPath;
    QList<Redaction> blackouts;

    Page()
    {
        QImage image(2550, 3300, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(50);
            painter.setFont(font);
            for (int line = 0; line < 40; ++line)
                painter.drawText(150, 200 + line * 75, QStringLiteral("Account statement for John Smith, line %1").arg(line));
        }
        path = dir.filePath(QStringLiteral("page.jpg"));
        image.save(path, "JPEG", 90);
        for (int line = 0; line < 40; ++line) {
            Redaction box;
            // Encloses the text baseline at 200 + line * 75: 160 to 215 for the first line, 3085
            // to 3140 for the last, still on the page.
            box.rect = PageRect{900, 160.0 + line * 75, 1300, 215.0 + line * 75};
            // Every fifth box, 8 of the 40, is tilted, so composing covers both upright and turned
            // boxes.
            box.angle = line % 5 == 0 ? 0.05 : 0.0;
            blackouts.append(box);
        }
        composedPath = dir.filePath(QStringLiteral("composed.png"));
        QFile out(composedPath);
        out.open(QIODevice::WriteOnly);
        out.write(composeReviewPage(path, blackouts).png);
    }
};

// Set in main() before the benchmarks run; both read it.
Page *page = nullptr;
std::shared_ptr<BinaryMessenger> app;

void composeAndEncode(benchmark::State &state)
{
    for (auto _ : state) {
        const ReviewPage composed = composeReviewPage(page->path, page->blackouts);
        benchmark::DoNotOptimize(composed.png.size());
    }
}

// Takes the path by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<> recognise(QString path)
{
    const MethodChannel channel(visionOcrChannelName(), app);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("imagePath"), path);
    QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("extractText"), arguments);
    (void)co_await std::move(call);
}

void ocrOfComposedPage(benchmark::State &state)
{
    const auto once = [] { QCoro::waitFor(recognise(page->composedPath)); };
    once(); // the engine's one-time start is not part of a page
    for (auto _ : state)
        once();
}

} // namespace

// Wall time, since the calling thread's CPU time would miss work done on other threads.
BENCHMARK(composeAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ocrOfComposedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

int main(int argc, char **argv)
{
    ensureOmpThreadLimit(argv);
    // Qt picks its platform when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Page made;
    page = &made;
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    // The handler must be registered before the first call arrives from the other end.
    RegisterOcrChannel(hostEnd);
    app = appEnd;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lets go of the global messenger while the application object still exists.
    app.reset();
    return 0;
}
