// Page rendering against pdftoppm, and export cost per page.
//   build/bench/pdf/bench_pdf [--benchmark_filter=...]
// Render: whole documents on both sides, a text PDF and a scanned one (noisy pages: grain,
// blur, a slight turn, JPEG q85). Ours is the open and the render of every page through
// PdfService, one after another or side by side; theirs is `pdftoppm -r 300 -jpeg -jpegopt
// quality=100` with the same parallelism: one process for the whole document, or one process
// a page with as many at a time as ours renders, start-up included. "ratio" is ours over
// theirs in wall time, "cpu_ratio" in CPU seconds (ours: this process; theirs: the children);
// the aim is at most 1.1; "sys_s" and "pdftoppm_sys_s" are the kernel's share of those CPU
// seconds, where page faults on freshly mapped page bitmaps show. Export: seconds, output bytes and peak memory per Letter page with
// 20 black-outs.
#include "../cpu_time.h"
#include "../noisy_scan.h"
#include "hpdf_bytes.h"
#include "services/export/export_service.h"
#include "services/pdf/pdf_service.h"
#include "services/worker_pool.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <sys/resource.h>

#include <vector>

using namespace quendral;
using quendral::bench::cpuSeconds;
using quendral::bench::systemCpuSeconds;
using quendral::bench::threadCpuMs;

namespace {

QTemporaryDir *g_dir = nullptr;
QString g_pdf;

QByteArray scannedPageJpeg()
{
    return noisyScanJpeg(3);
}

void addTextLines(HPDF_Doc pdf, HPDF_Page page, int lines)
{
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, "Helvetica", nullptr), 10);
    for (int i = 0; i < lines; ++i) {
        const QByteArray text = QStringLiteral("Line %1 of the statement: account 0000-1111-%2, phone (555) 010-%3")
                                    .arg(i)
                                    .arg(i, 4, 10, QLatin1Char('0'))
                                    .arg(i, 4, 10, QLatin1Char('0'))
                                    .toLatin1();
        HPDF_Page_TextOut(page, 54, HPDF_REAL(740 - i * 12), text.constData());
    }
    HPDF_Page_EndText(page);
}


// Two text pages, a mixed page (text and a photo) and a full-page scan.
QByteArray benchPdf()
{
    const QByteArray scan = scannedPageJpeg();
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    for (int i = 0; i < 4; ++i) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 612);
        HPDF_Page_SetHeight(page, 792);
        if (i < 3)
            addTextLines(pdf, page, i == 2 ? 25 : 55);
        HPDF_Image image = i >= 2 ? HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(scan.constData()),
                                                              HPDF_UINT(scan.size()))
                                  : nullptr;
        if (i == 2)
            HPDF_Page_DrawImage(page, image, 54, 54, 400, 400 * 3300.0f / 2550);
        if (i == 3)
            HPDF_Page_DrawImage(page, image, 0, 0, 612, 792);
    }
    return quendral::test::hpdfBytes(pdf);
}

constexpr int kDocumentPages = 10;

// Letter pages of text, or of a full-page scan each (its own image object on every page, so
// nothing decoded for one page serves the next).
QByteArray documentPdf(bool scanned)
{
    const QByteArray scan = scanned ? scannedPageJpeg() : QByteArray();
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    for (int i = 0; i < kDocumentPages; ++i) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 612);
        HPDF_Page_SetHeight(page, 792);
        if (scanned) {
            HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(scan.constData()),
                                                         HPDF_UINT(scan.size()));
            HPDF_Page_DrawImage(page, image, 0, 0, 612, 792);
        } else {
            addTextLines(pdf, page, 55);
        }
    }
    return quendral::test::hpdfBytes(pdf);
}

QString writeDocument(const QString &name, const QByteArray &bytes)
{
    const QString path = g_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

struct Timed {
    double wall = 0;
    double cpu = 0;
    double system = 0;
};

// pdftoppm over the whole document: one process, or one a page with `parallel` at a time. Its
// JPEG files are removed afterwards.
Timed pdftoppmDocument(const QString &pdf, int parallel)
{
    QTemporaryDir out(g_dir->filePath(QStringLiteral("ppm-XXXXXX")));
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const double systemBefore = systemCpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    if (parallel <= 1) {
        process.start(QStringLiteral("pdftoppm"),
                      {"-r", "300", "-jpeg", "-jpegopt", "quality=100", pdf, out.filePath(QStringLiteral("page"))});
    } else {
        const QString script = QStringLiteral("seq 1 \"$3\" | xargs -P\"$4\" -I{} pdftoppm -r 300 -f {} -l {} -singlefile "
                                              "-jpeg -jpegopt quality=100 \"$1\" \"$2/page{}\"");
        process.start(QStringLiteral("sh"), {"-c", script, "sh", pdf, out.path(), QString::number(kDocumentPages),
                                            QString::number(parallel)});
    }
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("pdftoppm failed: %s", process.readAllStandardError().constData());
    const Timed taken{timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore,
                      systemCpuSeconds(RUSAGE_CHILDREN) - systemBefore};
    if (QDir(out.path()).entryList(QDir::Files).size() != kDocumentPages)
        qFatal("pdftoppm wrote the wrong number of pages");
    return taken;
}

long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void renderDocument(benchmark::State &state)
{
    const bool scanned = state.range(0) != 0;
    const bool inParallel = state.range(1) != 0;
    const QString pdf = writeDocument(scanned ? QStringLiteral("scanned.pdf") : QStringLiteral("text.pdf"),
                                      documentPdf(scanned));
    TempFolder temp(g_dir->filePath(QStringLiteral("tmp")));
    PdfService service(temp);
    double ours = 0;
    double theirs = 0;
    double ourCpu = 0;
    double theirCpu = 0;
    double ourSystem = 0;
    double theirSystem = 0;
    for (auto _ : state) {
        QStringList images;
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const double systemBefore = systemCpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        const auto document = QCoro::waitFor(service.openDocument(pdf));
        if (inParallel) {
            // As intake does: every page started at once, the worker pool (one thread a core)
            // bounding how many render together, taken back in page order.
            std::vector<QCoro::Task<QString>> running;
            for (int page = 1; page <= document->pageCount(); ++page)
                running.push_back(service.renderPageToImage(document, page));
            for (QCoro::Task<QString> &task : running)
                images.append(QCoro::waitFor(std::move(task)));
        } else {
            for (int page = 1; page <= document->pageCount(); ++page)
                images.append(QCoro::waitFor(service.renderPageToImage(document, page)));
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        ourCpu += cpuSeconds(RUSAGE_SELF) - cpuBefore;
        ourSystem += systemCpuSeconds(RUSAGE_SELF) - systemBefore;
        state.SetIterationTime(seconds);
        ours += seconds;
        for (const QString &image : std::as_const(images))
            QFile::remove(image);
        if (images.size() != kDocumentPages)
            state.SkipWithError("the document did not render every page");
        // As many at a time as the worker pool renders.
        const Timed baseline = pdftoppmDocument(pdf, inParallel ? workerPool().maxThreadCount() : 1);
        theirs += baseline.wall;
        theirCpu += baseline.cpu;
        theirSystem += baseline.system;
    }
    state.SetLabel(QStringLiteral("%1, %2").arg(scanned ? "scanned" : "text", inParallel ? "pages in parallel" : "one page at a time").toStdString());
    state.counters["pages"] = kDocumentPages;
    state.counters["pdftoppm_s"] = benchmark::Counter(theirs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["cpu_s"] = benchmark::Counter(ourCpu, benchmark::Counter::kAvgIterations);
    state.counters["pdftoppm_cpu_s"] = benchmark::Counter(theirCpu, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ratio"] = theirCpu > 0 ? ourCpu / theirCpu : 0;
    state.counters["sys_s"] = benchmark::Counter(ourSystem, benchmark::Counter::kAvgIterations);
    state.counters["pdftoppm_sys_s"] = benchmark::Counter(theirSystem, benchmark::Counter::kAvgIterations);
}
BENCHMARK(renderDocument)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void exportPages(benchmark::State &state)
{
    const int pages = int(state.range(0));
    // The input page image: page 1 rendered once at 300 dpi.
    TempFolder temp(g_dir->filePath(QStringLiteral("tmp")));
    PdfService renderer(temp);
    const auto document = QCoro::waitFor(renderer.openDocument(g_pdf));
    const QString image = QCoro::waitFor(renderer.renderPageToImage(document, 1));
    QList<Redaction> boxes;
    for (int i = 0; i < 20; ++i) {
        Redaction box;
        box.rect = PageRect{200.0 + i * 37, 300.0 + i * 140, 700.0 + i * 37, 350.0 + i * 140};
        box.angle = i % 5 == 0 ? 0.05 : 0.0;
        boxes.append(box);
    }
    ExportService service(temp, Clock::system(), g_dir->filePath(QStringLiteral("docs")));
    qint64 outputBytes = 0;
    for (auto _ : state) {
        const QString pdf = QCoro::waitFor(service.generateImagePdf(
            QList<ExportPage>(pages, ExportPage{Page::loaded(image), boxes, 20}), QStringLiteral("bench.pdf"), {}, false));
        outputBytes = QFileInfo(pdf).size();
        QFile::remove(pdf);
    }
    const double inputBytes = double(QFileInfo(image).size());
    QFile::remove(image);
    state.counters["s_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_page"] = double(outputBytes) / pages;
    state.counters["vs_input_image"] = double(outputBytes) / pages / inputBytes;
    state.counters["peak_rss_MB"] = double(peakRssMb());
}
BENCHMARK(exportPages)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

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
    g_pdf = dir.filePath(QStringLiteral("bench.pdf"));
    QFile file(g_pdf);
    if (!file.open(QIODevice::WriteOnly) || file.write(benchPdf()) < 0)
        return 1;
    file.close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
