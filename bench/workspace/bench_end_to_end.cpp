// A scanned document from open to export, as a person takes it: open (intake of every page),
// the scan, "Redact all PII" (without the model: the rule engine and the name patterns), and
// the export of the redacted image PDF, on noisy scanned pages (grain, blur, a slight turn,
// JPEG q85). Beside it the plain baseline on the same file with the same parallelism: for
// each page `pdftoppm -r 300` and then `tesseract`, <cores> pages at a time, one process each
// with OMP_THREAD_LIMIT=1. Program and baseline alternate over the rounds.
//   build/bench/workspace/bench_end_to_end [pages] [rounds] [--dense]    (20 pages, 3 rounds)
// --dense: pages as full of text as a letter or a form, 130 values each (see denseScanLines).
// --peer-threads: the baseline's tesseract at its own default threads (OpenMP unlimited), the
// peer a person would run on one short document.
// --before: each round also runs the program as it ran before pages were read in parts, word
// images went uncompressed and the OCR workers ran below the window (same binary, switched).
// --workers-niced: instead the program as it ran before its workers yielded to the window alone:
// workers lowered by their nice value, an engine for each from the first page.
// Prints each round, then medians: open + scan against the baseline in wall and CPU seconds
// (the CPU goal is at most 1.15 times the baseline's), and the pages per minute end to end
// (the goal is at least 30 on 8 cores).
// QUENDRAL_BENCH_RUNTIME names a folder to take for the runtime folder (a tmpfs of a given size,
// see long_scan.sh), with a disk folder beside the work files; each run then also prints where
// the page images went and the peak memory. QUENDRAL_BENCH_NO_BASELINE=1 skips the baseline.
//
// Not a Google Benchmark: one run is a minute or more, and the figures wanted are whole runs.

#include "../cpu_time.h"
#include "../load_average.h"
#include "../median.h"
#include "../noisy_scan_pdf.h"
#include "detection/redaction_intent.h"
#include "host/linux/omp_thread_limit.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/word_image_encoding.h"
#include "base/clock.h"
#include "services/export/export_service.h"
#include "workspace/workspace_controller.h"
#include "workspace_rig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QCoroTask>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace quendral;
using quendral::bench::cpuSeconds;
using quendral::bench::median;
using quendral::bench::systemCpuSeconds;
using quendral::bench::threadCpuMs;

namespace {

struct Run {
    double wall = 0;
    double cpu = 0;
    double system = 0; // of cpu, in the kernel
};

// Each page rendered by its own pdftoppm and recognised by its own tesseract, `cores` pages at
// a time: the same parallelism the program has. Its CPU time is that of the children.
Run baseline(const QString &pdf, const QString &work, int pages, int cores, bool peerThreads)
{
    const QString folder = QDir(work).filePath(QStringLiteral("baseline"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (peerThreads)
        env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    else
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    shell.setProcessEnvironment(env);
    const QString script = QStringLiteral(
        "set -e; seq 1 \"$3\" | xargs -P\"$4\" -I{} sh -c '"
        "pdftoppm -r 300 -f {} -l {} -singlefile -jpeg -jpegopt quality=100 \"$0\" \"$1/page{}\" && "
        "tesseract \"$1/page{}.jpg\" \"$1/page{}\" --oem 1 --psm 3 -l eng 2>/dev/null' \"$1\" \"$2\"");
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const double systemBefore = systemCpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sh"),
                {"-c", script, "sh", pdf, folder, QString::number(pages), QString::number(cores)});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "the baseline failed: %s\n", shell.readAllStandardError().constData());
        std::exit(1);
    }
    return Run{double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore,
               systemCpuSeconds(RUSAGE_CHILDREN) - systemBefore};
}

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// One run of the program on the file: open, scan, Redact all PII and export, each step's wall
// seconds, and the CPU seconds of open + scan.
struct ProgramRun {
    Run openAndScan;
    double open = 0, scan = 0, redact = 0, exporting = 0;
    int bars = 0;
};

ProgramRun runProgram(const QString &pdfPath, const QString &work, int pages)
{
    QTemporaryDir dir(work + QStringLiteral("/run-XXXXXX"));
    const QString runtime = qEnvironmentVariable("QUENDRAL_BENCH_RUNTIME");
    const QString runtimeFolder = runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("quendral"));
    const QString diskFolder = runtime.isEmpty() ? QString() : dir.filePath(QStringLiteral("cache/quendral/pages"));
    bench::WorkspaceRig rig(dir.path(), pdfPath, runtimeFolder, diskFolder);
    WorkspaceController &controller = *rig.controller;
    ExportService exporter(rig.temp, Clock::system(), dir.filePath(QStringLiteral("documents")));
    ProgramRun run;

    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double systemBefore = systemCpuSeconds(RUSAGE_SELF);
    QElapsedTimer step;
    step.start();
    QCoro::waitFor(controller._pickDocument());
    run.open = double(step.nsecsElapsed()) / 1e9;
    if (controller.imagePaths().size() != pages)
        fail("intake did not give every page");
    if (!runtime.isEmpty()) {
        int inRuntime = 0;
        qint64 bytes = 0;
        for (const QString &path : controller.imagePaths()) {
            inRuntime += QFileInfo(path).path() == runtimeFolder;
            bytes += QFileInfo(path).size();
        }
        std::printf("page images: %d in the runtime folder, %d in the disk folder, %.0f MB in all\n", inRuntime,
                    int(pages - inRuntime), double(bytes) / 1e6);
        std::printf("open %.2f s\n", run.open);
        std::fflush(stdout);
    }

    step.restart();
    QCoro::waitFor(controller._runAiShield());
    run.scan = double(step.nsecsElapsed()) / 1e9;
    run.openAndScan = Run{run.open + run.scan, cpuSeconds(RUSAGE_SELF) - cpuBefore,
                          systemCpuSeconds(RUSAGE_SELF) - systemBefore};
    if (!controller.failedPages().isEmpty() || controller.scannedPageCount() != pages)
        fail("the scan failed on a page");

    step.restart();
    const RedactionIntent redactAll(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll);
    const IntentResult redacted = QCoro::waitFor(controller.bridge().executeIntent(redactAll));
    run.redact = double(step.nsecsElapsed()) / 1e9;

    // What the export flow hands the writer: what each page burns in.
    step.restart();
    QList<ExportPage> exportPages;
    for (int page = 0; page < pages; ++page) {
        const QList<Redaction> found = controller.bridge().store().blackouts(page);
        exportPages.append({controller.pages().value(page), found, int(found.size())});
        run.bars += int(found.size());
    }
    const QString exported =
        QCoro::waitFor(exporter.generateImagePdf(exportPages, QStringLiteral("scanned.pdf"), {}, false));
    run.exporting = double(step.nsecsElapsed()) / 1e9;
    if (!QFile::exists(exported) || run.bars == 0)
        fail(qPrintable(QStringLiteral("nothing was redacted: ") + redacted.message));
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    ensureOmpThreadLimit(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "quendral.*.debug=false");
    QApplication app(argc, argv);
    QStringList numbers = app.arguments().mid(1);
    const bool dense = numbers.removeAll(QStringLiteral("--dense")) > 0;
    const bool peerThreads = numbers.removeAll(QStringLiteral("--peer-threads")) > 0;
    const bool niced = numbers.removeAll(QStringLiteral("--workers-niced")) > 0;
    const bool compareBefore = numbers.removeAll(QStringLiteral("--before")) > 0 || niced;
    const int pages = numbers.size() > 0 ? numbers[0].toInt() : 20;
    const int rounds = numbers.size() > 1 ? numbers[1].toInt() : 3;
    const int cores = QThread::idealThreadCount();

    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("scanned.pdf"));
    writeNoisyScanPdf(pdfPath, pages, 20, dense);

    // Program and baseline take turns, the order swapped every round, so neither gets the
    // warmer caches or the quieter minute.
    QList<double> wall, cpu, system, baseWall, baseCpu, baseSystem, ratios, cpuRatios;
    QList<double> beforeWall, beforeCpu, beforeRatios, beforeCpuRatios;
    ProgramRun last;
    const bool withBaseline = qEnvironmentVariable("QUENDRAL_BENCH_NO_BASELINE") != QStringLiteral("1");
    const auto runBefore = [&] {
        if (niced) {
            TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::lowered;
            TesseractOcrChannel::warmAllEngines = true;
            const ProgramRun run = runProgram(pdfPath, dir.path(), pages);
            TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::yieldToWindow;
            TesseractOcrChannel::warmAllEngines = false;
            return run;
        }
        TesseractOcrChannel::readInParts = false;
        TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::equal;
        WordImageEncoding::uncompressed = false;
        const ProgramRun run = runProgram(pdfPath, dir.path(), pages);
        TesseractOcrChannel::readInParts = true;
        TesseractOcrChannel::workerPriority = TesseractOcrChannel::WorkerPriority::yieldToWindow;
        WordImageEncoding::uncompressed = true;
        return run;
    };
    std::printf("load %s\n", qPrintable(bench::loadAverage()));
    for (int round = 0; round < rounds; ++round) {
        Run base{1, 1};
        ProgramRun before;
        // Odd rounds take the runs the other way round.
        if (round % 2 && withBaseline)
            base = baseline(pdfPath, dir.path(), pages, cores, peerThreads);
        if (round % 2 && compareBefore)
            before = runBefore();
        last = runProgram(pdfPath, dir.path(), pages);
        if (!(round % 2) && compareBefore)
            before = runBefore();
        if (!(round % 2) && withBaseline)
            base = baseline(pdfPath, dir.path(), pages, cores, peerThreads);
        wall << last.openAndScan.wall;
        cpu << last.openAndScan.cpu;
        system << last.openAndScan.system;
        baseWall << base.wall;
        baseCpu << base.cpu;
        baseSystem << base.system;
        ratios << last.openAndScan.wall / base.wall;
        cpuRatios << last.openAndScan.cpu / base.cpu;
        std::printf("round %d: open + scan %.2f s, %.1f CPU s; baseline %.2f s, %.1f CPU s\n", round + 1,
                    last.openAndScan.wall, last.openAndScan.cpu, base.wall, base.cpu);
        if (compareBefore) {
            beforeWall << before.openAndScan.wall;
            beforeCpu << before.openAndScan.cpu;
            beforeRatios << before.openAndScan.wall / base.wall;
            beforeCpuRatios << before.openAndScan.cpu / base.cpu;
            std::printf("round %d, as before: open + scan %.2f s, %.1f CPU s\n", round + 1, before.openAndScan.wall,
                        before.openAndScan.cpu);
        }
        std::fflush(stdout);
    }
    const double total = last.open + last.scan + last.redact + last.exporting;
    std::printf("%d noisy scanned %spages, %d cores, %d black-outs, %d rounds (medians below)\n", pages,
                dense ? "dense " : "", cores,
                last.bars, rounds);
    std::printf("last round: open %.2f s, scan %.2f s, Redact all PII %.2f s, export %.2f s; end to end %.2f s, "
                "%.1f pages per minute (goal: 30)\n",
                last.open, last.scan, last.redact, last.exporting, total, pages * 60.0 / total);
    std::printf("load %s\n", qPrintable(bench::loadAverage()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.0f MB\n", double(usage.ru_maxrss) / 1024);
    if (!withBaseline)
        return 0;
    std::printf("open + scan: %.2f s wall, %.1f CPU s (%.2f CPU s a page, %.1f s of it in the kernel)\n",
                median(wall), median(cpu), median(cpu) / pages, median(system));
    std::printf("baseline, per page pdftoppm -r 300 then tesseract (%s), %d at a time: %.2f s wall, %.1f CPU s "
                "(%.2f CPU s a page, %.1f s of it in the kernel)\n",
                peerThreads ? "its default threads" : "one thread", cores, median(baseWall), median(baseCpu),
                median(baseCpu) / pages, median(baseSystem));
    if (compareBefore)
        std::printf("as before: open + scan %.2f s wall, %.1f CPU s; over the baseline: wall %.2f, CPU %.2f\n",
                    median(beforeWall), median(beforeCpu), median(beforeRatios), median(beforeCpuRatios));
    std::printf("over the baseline: wall %.2f, CPU %.2f (goal: at most 1.15)\n", median(ratios), median(cpuRatios));
    return 0;
}
