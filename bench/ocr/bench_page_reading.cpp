// What the scan adds per page to tell whether OCR read it, for a dense 300-dpi Letter page as PDF
// intake writes it (JPEG) and as an imported PNG: one pass over the pixels the recogniser
// decoded ("decoded"), and the same with a decode of its own where no pixels are handed over.

#include "services/ocr/page_reading.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quendral;

namespace {

struct Page {
    QTemporaryDir dir;
    QString jpeg;
    QString png;
    QImage jpegPixels; // as the recogniser holds them
    QImage pngPixels;
    QList<OcrElement> words;
    Page()
    {
        QImage page(2550, 3300, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(34);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        for (int line = 0; line < 55; ++line) {
            int x = 150;
            const int y = 200 + line * 55;
            for (int w = 0; w < 14; ++w) {
                const QString word = QStringLiteral("statement");
                painter.drawText(x, y, word);
                OcrElement element;
                element.text = word;
                element.rect = PageRect::fromXywh(x, y - metrics.ascent(), metrics.horizontalAdvance(word), metrics.height());
                words.append(element);
                x += metrics.horizontalAdvance(word + QLatin1Char(' '));
            }
        }
        painter.end();
        jpeg = dir.filePath(QStringLiteral("page.jpg"));
        png = dir.filePath(QStringLiteral("page.png"));
        page.save(jpeg, "JPEG", 100);
        page.save(png, "PNG");
        jpegPixels = QImage(jpeg).convertToFormat(QImage::Format_RGB888);
        pngPixels = QImage(png);
    }
};

Page &page()
{
    static Page p;
    return p;
}

void measure(benchmark::State &state, bool png, bool decoded)
{
    const QString path = png ? page().png : page().jpeg;
    const QImage pixels = decoded ? (png ? page().pngPixels : page().jpegPixels) : QImage();
    for (auto _ : state) {
        const PageReading reading = measurePageReading(path, page().words, pixels);
        benchmark::DoNotOptimize(reading.unreadInk);
    }
}

} // namespace

BENCHMARK_CAPTURE(measure, jpeg, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(measure, png, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(measure, jpeg_decoded, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(measure, png_decoded, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
