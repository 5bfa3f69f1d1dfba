// Which pages of real documents the export would name as not fully read, and why: each file is
// opened and scanned through the workspace, the OCR channel and the host's Tesseract engine.
// A born-digital PDF read whole must never be named. Ends with the CPU the run took; with
// --first-read-only, lines of small letters no word accounts for are not read a second time.
// Run: build/bench/workspace/bench_page_doubts [--first-read-only] FILE...
//
// Not a Google Benchmark: the figures are what one run names, not timings.

#include "cpu_time.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "quiet_bench.h"
#include "workspace/page_doubts.h"
#include "workspace_rig.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace quendral;
using namespace quendral::bench;

namespace {

struct Named {
    int pages = 0;
    int words = 0;
    QString doubts;
};

QCoro::Task<Named> scanOne(const QString &workDir, const QString &path)
{
    WorkspaceRig rig(workDir, path);
    co_await rig.controller->_openFileAtPath(path);
    co_await rig.controller->_runAiShield();
    Named named;
    named.pages = int(rig.controller->pages().size());
    for (const Page &page : rig.controller->pages())
        named.words += int(page.words.size());
    named.doubts = pageDoubtsText(rig.controller->pageDoubts()).section(QStringLiteral("\n\n"), 0, 0);
    co_return named;
}

} // namespace

int main(int argc, char **argv)
{
    quendral::bench::prepareQuietBench(argv);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    int doubted = 0;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (path == QStringLiteral("--first-read-only")) {
            TesseractOcrEngine::rereadUnreadInk = false;
            continue;
        }
        ++files;
        Named named = QCoro::waitFor(scanOne(dir.filePath(QStringLiteral("run-%1").arg(i)), path));
        doubted += named.doubts.isEmpty() ? 0 : 1;
        std::printf("%-55s %3d pages %6d words  %s\n", qPrintable(QFileInfo(path).fileName()), named.pages, named.words,
                    named.doubts.isEmpty() ? "not doubted" : qPrintable(named.doubts.replace(u'\n', QStringLiteral(" | "))));
    }
    std::printf("documents doubted: %d of %d\n", doubted, files);
    std::printf("CPU: %.1f s%s\n", cpuSeconds(), TesseractOcrEngine::rereadUnreadInk ? "" : " (first read only)");
    return 0;
}
