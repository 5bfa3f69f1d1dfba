// Export cost per page: wall and CPU time, output bytes and the memory high-water mark.
//   build/bench/pdf/bench_export [--benchmark_filter=...]
// scanned: 300-dpi noisy photo pages (JPEG, about 4 MB each) with 20 black-outs; "vs_png" is
// the output bytes per page over the composited page saved as PNG by ImageMagick (convert
// page.ppm page.png, which writes grey and black-and-white pages at their own depth), the aim
// at most 1.0. letter: a scanned letter, text on grey paper with noise (a grey JPEG). fax: a
// black-and-white page. text: 300-dpi grey text pages; "vs_rgb_flate" is the output per page
// over the same page as 8-bit RGB Flate without predictor (the former form), the aim at most
// 0.4. dense, digital and mixed are pages as the program's own renders leave them (JPEG at
// quality 100): dense scans of 10-point text, born-digital text, and a document of text,
// landscape, colour photo, stamped and grey A4 pages in turn. The aim for time is at most
// 0.25 s a page on 8 cores; "cpu_s_per_page" is the process's CPU seconds a page (decode,
// black-outs, compression). peak_rss_MB is the process's high-water mark after the run: the
// runs go from short to long, so a flat figure over 10, 50 and 500 pages shows that memory
// does not grow with the length.
// bench/pdf/run_export_pair.sh runs this build's and another build's bench_export in turn, with
// the load beside each run.
#include "../cpu_time.h"
#include "../noisy_scan.h"
#include "services/export/export_service.h"
#include "services/export/page_compositor.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

using namespace quendral;
namespace bench = quendral::bench;

namespace {

QTemporaryDir *g_dir = nullptr;

struct Input {
    QString image;
    QList<Redaction> boxes;
    double pngBytes = 0;     // the composite saved as PNG by ImageMagick
    double rgbFlateBytes = 0; // the composite as RGB Flate without predictor
};

// A photo-like page: smooth colour gradients with strong sensor noise.
QImage noisyPhoto()
{
    QImage page(2550, 3300, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < page.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const int n = int(noise.bounded(48)) - 24;
            row[x] = qRgb(std::clamp(120 + x / 30 + n, 0, 255), std::clamp(90 + y / 25 + n, 0, 255),
                          std::clamp(160 - x / 40 + n / 2, 0, 255));
        }
    }
    return page;
}

QImage textPage()
{
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    painter.setFont(font);
    for (int line = 0; line < 55; ++line)
        painter.drawText(220, 260 + line * 52,
                         QStringLiteral("Line %1: Jane Example, 123-45-6789, 1 Main Street, Springfield").arg(line));
    return page;
}

QList<Redaction> blackOuts()
{
    QList<Redaction> boxes;
    for (int i = 0; i < 20; ++i) {
        Redaction box;
        box.rect = PageRect{200.0 + i * 37, 300.0 + i * 140, 700.0 + i * 37, 350.0 + i * 140};
        boxes.append(box);
    }
    return boxes;
}

double imageMagickPngBytes(const QImage &composite)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        return 0;
    const QString ppm = g_dir->filePath(QStringLiteral("page.ppm"));
    const QString png = g_dir->filePath(QStringLiteral("page.png"));
    composite.save(ppm, "PPM");
    QProcess::execute(QStringLiteral("convert"), {ppm, png});
    const double bytes = double(QFileInfo(png).size());
    QFile::remove(ppm);
    QFile::remove(png);
    return bytes;
}

Input makeInput(const QImage &page, const char *format, int quality)
{
    static int made = 0;
    Input input;
    input.image = g_dir->filePath(QStringLiteral("input%1.").arg(++made) + QLatin1String(format));
    QImageWriter writer(input.image, format);
    writer.setQuality(quality);
    writer.write(page);
    input.boxes = blackOuts();
    const QImage composite = PageCompositor::composite(QImage(input.image), input.boxes);
    input.pngBytes = imageMagickPngBytes(composite);
    const QByteArray rgb(reinterpret_cast<const char *>(composite.constBits()), composite.sizeInBytes());
    input.rgbFlateBytes = double(qCompress(rgb, 6).size());
    return input;
}

// Text on paper that a scanner saw grey and grainy.
QImage scannedLetter()
{
    QImage page = textPage().convertToFormat(QImage::Format_Grayscale8);
    QRandomGenerator grain(3);
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = uchar(std::clamp(int(row[x]) - 20 + int(grain.bounded(14)), 0, 255));
    }
    return page;
}

QImage faxPage()
{
    QImage page = textPage().convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    return page;
}

const Input &scanned()
{
    static const Input input = makeInput(noisyPhoto(), "jpeg", 90);
    return input;
}

const Input &text()
{
    static const Input input = makeInput(textPage(), "png", -1);
    return input;
}

long peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

// pages pages, the inputs in turn.
void exportPages(benchmark::State &state, const QList<const Input *> &inputs)
{
    const int pages = int(state.range(0));
    TempFolder temp(g_dir->filePath(QStringLiteral("tmp")));
    ExportService service(temp, Clock::system(), g_dir->filePath(QStringLiteral("docs")));
    QList<ExportPage> exportPages;
    double pngBytes = 0;
    double rgbFlateBytes = 0;
    double inputBytes = 0;
    for (int page = 0; page < pages; ++page) {
        const Input &input = *inputs.at(page % inputs.size());
        exportPages.append(ExportPage{Page::loaded(input.image), input.boxes, 20});
        pngBytes += input.pngBytes;
        rgbFlateBytes += input.rgbFlateBytes;
        inputBytes += double(QFileInfo(input.image).size());
    }
    qint64 outputBytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = bench::cpuSeconds();
        const QString pdf = QCoro::waitFor(service.generateImagePdf(exportPages, QStringLiteral("bench.pdf"), {}, false));
        cpu += bench::cpuSeconds() - cpuBefore;
        outputBytes = QFileInfo(pdf).size();
        QFile::remove(pdf);
    }
    state.counters["s_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cpu_s_per_page"] = cpu / double(state.iterations()) / pages;
    state.counters["bytes_per_page"] = double(outputBytes) / pages;
    state.counters["input_bytes"] = inputBytes / pages;
    if (pngBytes > 0)
        state.counters["vs_png"] = double(outputBytes) / pngBytes;
    state.counters["vs_rgb_flate"] = double(outputBytes) / rgbFlateBytes;
    state.counters["peak_rss_MB"] = double(peakRssMb());
}

void exportPages(benchmark::State &state, const Input &input) { exportPages(state, QList<const Input *>{&input}); }

const Input &letter()
{
    static const Input input = makeInput(scannedLetter(), "jpeg", 90);
    return input;
}

const Input &fax()
{
    static const Input input = makeInput(faxPage(), "png", -1);
    return input;
}

// A text page with a red stamp across it: colour on a white page.
QImage stampedPage()
{
    QImage page = textPage();
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 12));
    painter.drawEllipse(1500, 2400, 700, 500);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(90);
    painter.setFont(font);
    painter.drawText(1580, 2700, QStringLiteral("PAID"));
    return page;
}

QImage landscapeTextPage()
{
    QImage page(3300, 2550, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, textPage().copy(0, 0, 2550, 2550));
    return page;
}

// An A4 page scanned grey: the dense scan's text on grainy paper at 2480 x 3508.
QImage greyA4Scan()
{
    return noisyScanImage(1, true).scaled(2480, 3508).convertToFormat(QImage::Format_Grayscale8);
}

// As the program's render leaves a page: a JPEG at quality 100.
const Input &rendered(const char *name, const std::function<QImage()> &page)
{
    static std::map<std::string, Input> inputs;
    if (const auto found = inputs.find(name); found != inputs.end())
        return found->second;
    return inputs.emplace(name, makeInput(page(), "jpeg", 100)).first->second;
}

const Input &denseRender() { return rendered("dense", [] { return noisyScanImage(0, true); }); }
const Input &digitalRender() { return rendered("digital", textPage); }
QList<const Input *> mixedRenders()
{
    return {&digitalRender(), &rendered("landscape", landscapeTextPage), &rendered("colour", noisyPhoto),
            &rendered("stamped", stampedPage), &rendered("grey_a4", greyA4Scan)};
}

void densePages(benchmark::State &state) { exportPages(state, denseRender()); }
void digitalPages(benchmark::State &state) { exportPages(state, digitalRender()); }
void mixedPages(benchmark::State &state) { exportPages(state, mixedRenders()); }
void scannedPages(benchmark::State &state) { exportPages(state, scanned()); }
void letterPages(benchmark::State &state) { exportPages(state, letter()); }
void faxPages(benchmark::State &state) { exportPages(state, fax()); }
void textPages(benchmark::State &state) { exportPages(state, text()); }

BENCHMARK(densePages)->Arg(1)->Arg(40)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(digitalPages)->Arg(1)->Arg(40)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(mixedPages)->Arg(5)->Arg(40)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(textPages)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(letterPages)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(faxPages)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(scannedPages)->Arg(10)->Arg(50)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "quendral.*.debug=false");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
