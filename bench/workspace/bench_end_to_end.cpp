// A scanned document from open to export, as a person takes it: open (intake of every page),
// the scan, "Redact all PII" (without the model: the rule engine and the name patterns), and
// the export of the redacted image PDF. Beside it the plain baseline on the same file:
// `pdftoppm -r 300 -jpeg -jpegopt quality=100` and then `xargs -P<cores> tesseract`, one
// process per page with OMP_THREAD_LIMIT=1.
//   build/bench/workspace/bench_end_to_end [pages]    (20 by default)
// Prints each step's seconds, the whole run's pages per minute (the goal is at least 30 on 8
// cores) and the baseline's, and their ratio.
// QUENDRAL_BENCH_RUNTIME names a folder to take for the runtime folder (a tmpfs of a given size,
// see long_scan.sh), with a disk folder beside the work files; the run then also prints where
// the page images went and the peak memory. QUENDRAL_BENCH_NO_BASELINE=1 skips the baseline.
//
// Not a Google Benchmark: one run is a minute or more, and the figures wanted are whole runs.

#include "bench_jpeg.h"
#include "detection/redaction_intent.h"
#include "host/linux/omp_thread_limit.h"
#include "services/clock.h"
#include "services/export/export_service.h"
#include "workspace/workspace_controller.h"
#include "workspace_rig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <QCoroTask>

#include <hpdf.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace quendral;

namespace {

// A Letter page scanned at 300 dpi: paper grain, and 40 lines of 12-point text of which some
// carry a name, an SSN, a phone number or an e-mail address. Every page's lines differ.
QByteArray scannedPage(int page)
{
    QImage image(2550, 3300, QImage::Format_RGB32);
    image.fill(QColor(246, 244, 238));
    QRandomGenerator noise(quint32(page + 1));
    for (int i = 0; i < 300000; ++i)
        image.setPixel(int(noise.bounded(2550)), int(noise.bounded(3300)), qRgb(205, 203, 196));
    static const QStringList filler{"the", "report", "of", "services", "rendered", "during", "period", "account",
                                    "summary", "balance", "payment", "received", "notes", "office", "claim"};
    QPainter painter(&image);
    painter.setPen(QColor(25, 25, 25));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(50); // 12 points at 300 dpi
    painter.setFont(font);
    for (int line = 0; line < 40; ++line) {
        QStringList words;
        for (int w = 0; w < 7; ++w)
            words << filler[(page * 7 + line * 3 + w * 5) % filler.size()];
        switch ((page + line) % 8) {
        case 0: words << QStringLiteral("Subject: Mary Kowalczyk"); break;
        case 2: words << QStringLiteral("SSN %1-45-%2").arg(100 + page * 3 + line).arg(1000 + line * 7); break;
        case 4: words << QStringLiteral("call (555) 01%1-%2").arg(line % 10).arg(2000 + page); break;
        case 6: words << QStringLiteral("mail j.doe%1@example.com").arg(page); break;
        default: break;
        }
        painter.drawText(150, 220 + line * 75, words.join(u' '));
    }
    painter.end();
    return benchJpeg(image);
}

// Each page one full-page JPEG, as a scanner writes it.
void writeScannedPdf(const QString &path, int pages)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    for (int i = 0; i < pages; ++i) {
        const QByteArray jpeg = scannedPage(i);
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 612);
        HPDF_Page_SetHeight(page, 792);
        HPDF_Image image =
            HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()), HPDF_UINT(jpeg.size()));
        HPDF_Page_DrawImage(page, image, 0, 0, 612, 792);
    }
    const QByteArray file = QFile::encodeName(path);
    const HPDF_STATUS saved = HPDF_SaveToFile(pdf, file.constData());
    HPDF_Free(pdf);
    if (saved != HPDF_OK) {
        std::fprintf(stderr, "cannot write %s\n", file.constData());
        std::exit(1);
    }
}

// pdftoppm for the whole file, then one tesseract process per page, `cores` at a time.
double baselineSeconds(const QString &pdf, const QString &work, int cores)
{
    const QString pages = QDir(work).filePath(QStringLiteral("baseline"));
    QDir().mkpath(pages);
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    shell.setProcessEnvironment(env);
    const QString script = QStringLiteral(
        "set -e; pdftoppm -r 300 -jpeg -jpegopt quality=100 \"$1\" \"$2/page\"; "
        "ls \"$2\"/page*.jpg | xargs -P\"$3\" -I{} tesseract {} {} --oem 1 --psm 3 -l eng 2>/dev/null");
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sh"), {"-c", script, "sh", pdf, pages, QString::number(cores)});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "the baseline failed: %s\n", shell.readAllStandardError().constData());
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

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
    const QString pdfPath = dir.filePath(QStringLiteral("scanned.pdf"));
    writeScannedPdf(pdfPath, pages);

    const QString runtime = qEnvironmentVariable("QUENDRAL_BENCH_RUNTIME");
    const QString runtimeFolder = runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("quendral"));
    const QString diskFolder = runtime.isEmpty() ? QString() : dir.filePath(QStringLiteral("cache/quendral/pages"));
    bench::WorkspaceRig rig(dir.path(), pdfPath, runtimeFolder, diskFolder);
    WorkspaceController &controller = *rig.controller;
    ExportService exporter(rig.temp, Clock::system(), dir.filePath(QStringLiteral("documents")));

    QElapsedTimer step;
    step.start();
    QCoro::waitFor(controller._pickDocument());
    const double open = double(step.nsecsElapsed()) / 1e9;
    if (controller.imagePaths().size() != pages)
        fail("intake did not give every page");
    if (!runtime.isEmpty()) {
        int inRuntime = 0;
        for (const QString &path : controller.imagePaths())
            inRuntime += QFileInfo(path).path() == runtimeFolder;
        qint64 bytes = 0;
        for (const QString &path : controller.imagePaths())
            bytes += QFileInfo(path).size();
        std::printf("page images: %d in the runtime folder, %d in the disk folder, %.0f MB in all\n", inRuntime,
                    int(pages - inRuntime), double(bytes) / 1e6);
        std::printf("open %.2f s\n", open);
        std::fflush(stdout);
    }

    step.restart();
    QCoro::waitFor(controller._runAiShield());
    const double scan = double(step.nsecsElapsed()) / 1e9;
    if (!controller.failedPages().isEmpty() || controller.pageResults().size() != pages)
        fail("the scan failed on a page");

    step.restart();
    controller.feedEngine();
    const RedactionIntent redactAll(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll);
    const IntentResult redacted = QCoro::waitFor(controller.bridge().executeIntent(redactAll));
    const double redact = double(step.nsecsElapsed()) / 1e9;

    // What the export flow hands the writer when no page is mounted: the engine's rectangles.
    step.restart();
    QList<QList<PageRect>> rects;
    QList<QList<double>> angles;
    QList<int> expected;
    int bars = 0;
    for (int page = 0; page < pages; ++page) {
        const ExportRects found = controller.bridge().getExportRects(page);
        rects.append(found.rects);
        angles.append(found.angles);
        expected.append(int(found.rects.size()));
        bars += int(found.rects.size());
    }
    const QString exported = QCoro::waitFor(exporter.generateImagePdf(
        controller.imagePaths(), QStringLiteral("scanned.pdf"), expected, {}, angles, rects, false));
    const double exporting = double(step.nsecsElapsed()) / 1e9;
    if (!QFile::exists(exported) || bars == 0)
        fail(qPrintable(QStringLiteral("nothing was redacted: ") + redacted.message));

    const double total = open + scan + redact + exporting;
    std::printf("%d scanned pages, %d cores, %d black-outs\n", pages, cores, bars);
    std::printf("open %.2f s, scan %.2f s, Redact all PII %.2f s, export %.2f s (%.0f MB)\n", open, scan, redact,
                exporting, double(QFileInfo(exported).size()) / 1e6);
    std::printf("end to end: %.2f s, %.1f pages per minute (goal: 30)\n", total, pages * 60.0 / total);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.0f MB\n", double(usage.ru_maxrss) / 1024);
    if (qEnvironmentVariable("QUENDRAL_BENCH_NO_BASELINE") == QStringLiteral("1"))
        return 0;
    const double baseline = baselineSeconds(pdfPath, dir.path(), cores);
    std::printf("baseline pdftoppm + xargs -P%d tesseract: %.2f s, %.1f pages per minute\n", cores, baseline,
                pages * 60.0 / baseline);
    std::printf("open + scan over the baseline: %.2f (goal: 1.0); end to end over it: %.2f\n",
                (open + scan) / baseline, total / baseline);
    return 0;
}
