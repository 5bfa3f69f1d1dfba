// What a person waits for on a short document: one dense scanned page, two, and a one-page form
// with a table, from open (with recognition starting as the pages arrive, as in the window) until
// every page is recognised. Beside it one-thread `tesseract` (OMP_THREAD_LIMIT=1, one process a
// page, all pages at once) on the same page images, rendered before by `pdftoppm -r 300`. The
// program as it runs now, the program as it ran before (an engine for every worker with the
// first page, workers lowered by their nice value, forms cut like letters: the same binary,
// switched) and the baseline take turns, their order turned every round.
//   build/bench/workspace/bench_short_documents [rounds]        (5 by default)
//   build/bench/workspace/bench_short_documents --check [--check-before] [FOLDER...]
// instead reads every page whole and in parts (as the program does now, or as before), and
// tells whether the lines and their words are the same, and how many boxes are, how many lines
// hold no word (none should) and how many boxes cut a glyph that reaches out into the paper: the
// benchmark's pages, a form, a letter, a W-2, small type on a screen, and the PNG and JPEG pages
// in each FOLDER (/work/shared/devdocs/docs).
//   build/bench/workspace/bench_short_documents --shared-out [FOLDER...]
// instead finds the layout of each of those pages once and reads its blocks, or its lines,
// apart (see block_reading.h); prints the words read the same and those that are not, and why.
// Quiet figures, on an otherwise idle machine:
//   build/bench/workspace/bench_short_documents 7 | tail -4
// Prints each run and then, a case a line, medians of wall and CPU seconds and their ratios to
// the baseline. Goals on a quiet 8-core machine: one dense page at most 0.35 times the
// baseline's wall and 1.1 times its CPU; the form at most 0.5 times its wall. The load average
// is printed before and after: run it beside a busy loop a core (run_short_documents.sh) to see
// the program under load.

#include "../cpu_time.h"
#include "../load_average.h"
#include "../median.h"
#include "../noisy_scan_pdf.h"
#include "../unseen_small_pages.h"
#include "block_reading.h"
#include "quiet_bench.h"
#include "host/linux/ink_mask.h"
#include "host/linux/page_bands.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "workspace_rig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace quendral;
using quendral::bench::cpuSeconds;
using quendral::bench::median;
using quendral::bench::loadAverage;

namespace {

struct Run {
    double wall = 0;
    double cpu = 0;
};

struct Case {
    const char *name;
    QString pdf;
    QStringList images; // rendered by pdftoppm, for the baseline
    QList<double> wall[3], cpu[3]; // now, before, baseline
};

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

QStringList renderForBaseline(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {"-r", "300", "-jpeg", "-jpegopt", "quality=100", pdf, folder + "/page"});
    if (!render.waitForFinished(-1) || render.exitCode() != 0)
        fail(QStringLiteral("pdftoppm failed"));
    QStringList images;
    for (const QString &name : QDir(folder).entryList({"page*.jpg"}, QDir::Files, QDir::Name))
        images << QDir(folder).filePath(name);
    return images;
}

// One tesseract a page, all at once; CPU of the children.
Run baseline(const QStringList &images)
{
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> running;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    for (const QString &image : images) {
        auto *process = new QProcess;
        process->setProcessEnvironment(env);
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QStringLiteral("tesseract"), {image, image + ".out", "--oem", "1", "--psm", "3", "-l", "eng"});
        running << process;
    }
    for (QProcess *process : running) {
        if (!process->waitForFinished(-1) || process->exitCode() != 0)
            fail(QStringLiteral("tesseract failed"));
        delete process;
    }
    return {double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// Open until every page is recognised, the program as it runs now or as it ran before.
Run program(const Case &c, const QString &work, bool before)
{
    TesseractOcrChannel::warmAllEngines = before;
    PageBands::readFormsWhole = !before;
    TesseractOcrChannel::workerPriority =
        before ? TesseractOcrChannel::WorkerPriority::lowered : TesseractOcrChannel::WorkerPriority::yieldToWindow;
    QTemporaryDir dir(work + QStringLiteral("/run-XXXXXX"));
    bench::WorkspaceRig rig(dir.path(), c.pdf, {}, {}, true);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(rig.controller->_pickDocument());
    QCoro::waitFor(rig.controller->_runAiShield());
    const Run run{double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_SELF) - cpuBefore};
    if (!rig.controller->failedPages().isEmpty() || rig.controller->scannedPageCount() != c.images.size())
        fail(QStringLiteral("the scan failed on a page"));
    return run;
}

// Reads the parts one after another, each on an engine of its own.
class PartsInTurn : public TesseractOcrEngine::PartRunner {
public:
    int parts() override { return QThread::idealThreadCount(); }
    void run(TesseractOcrEngine &caller, int count, const std::function<void(TesseractOcrEngine &, int)> &part) override
    {
        ran = count;
        for (int i = 0; i < count; ++i) {
            if (i == 0) {
                part(caller, 0);
                continue;
            }
            if (engines.size() < size_t(i)) {
                engines.push_back(std::make_unique<TesseractOcrEngine>());
                engines.back()->init({"eng"});
            }
            part(*engines[size_t(i - 1)], i);
        }
    }
    int ran = 1;
    std::vector<std::unique_ptr<TesseractOcrEngine>> engines;
};

// How many word boxes cut a glyph (a connected part of the ink no taller than twice the box)
// that reaches out of the box's side into paper no other box holds: a letter left partly outside
// its word's black-out.
qsizetype boxesCuttingGlyphs(const QImage &page, const TesseractOcrEngine::Reading &reading)
{
    const QImage pixels = page.convertToFormat(page.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    QList<QRect> boxes;
    for (const RecognisedLine &line : reading.lines)
        for (const RecognisedWord &word : line.words)
            boxes << QRectF(word.x, word.y, word.width, word.height).toAlignedRect();
    const std::vector<QRect> glyphs = InkMask::of(pixels, 120).components();
    const auto inOtherBox = [&](const QRect &part, qsizetype own) {
        for (qsizetype b = 0; b < boxes.size(); ++b)
            if (b != own && boxes[b].contains(part))
                return true;
        return false;
    };
    qsizetype cutting = 0;
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        const QRect &box = boxes[b];
        bool cuts = false;
        for (const QRect &glyph : glyphs) {
            if (cuts || !glyph.intersects(box) || glyph.height() > 2 * box.height() || (glyph.width() <= 2 && glyph.height() <= 2))
                continue;
            const QRect outLeft(glyph.left(), glyph.top(), box.left() - glyph.left(), glyph.height());
            const QRect outRight(box.right() + 1, glyph.top(), glyph.right() - box.right(), glyph.height());
            cuts = (outLeft.width() > 0 && !inOtherBox(outLeft, b)) || (outRight.width() > 0 && !inOtherBox(outRight, b));
        }
        cutting += cuts ? 1 : 0;
    }
    return cutting;
}

// Whether a page reads the same in parts as whole: lines, words and boxes.
bool readsTheSameInParts(const QString &name, const QImage &page)
{
    TesseractOcrEngine engine;
    engine.init({"eng"});
    const auto words = [](const TesseractOcrEngine::Reading &reading) {
        QStringList out;
        for (const RecognisedLine &line : reading.lines)
            for (const RecognisedWord &word : line.words)
                out << QStringLiteral("%1 %2,%3 %4x%5").arg(word.text).arg(word.x).arg(word.y).arg(word.width).arg(word.height);
        return out;
    };
    const TesseractOcrEngine::Reading whole = engine.read(page);
    PartsInTurn runner;
    const TesseractOcrEngine::Reading inParts = engine.read(page, &runner);
    const QStringList a = words(whole), b = words(inParts);
    const auto texts = [](const TesseractOcrEngine::Reading &reading) {
        QStringList out;
        for (const RecognisedLine &line : reading.lines)
            out << line.text;
        return out;
    };
    const bool sameText = texts(whole) == texts(inParts);
    // The same words, every box the same, with only their lines in another order (a form's
    // columns come out band by band): the words to find and to black out are the same.
    const auto sorted = [](QStringList words) {
        words.sort();
        return words;
    };
    const bool sameWords = sorted(words(whole)) == sorted(words(inParts));
    const auto blankLines = [](const TesseractOcrEngine::Reading &reading) {
        return std::count_if(reading.lines.cbegin(), reading.lines.cend(), [](const RecognisedLine &line) { return line.words.isEmpty(); });
    };
    qsizetype same = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()) && a[i] == b[i]; ++i)
        ++same;
    for (qsizetype i = same; i < std::min(a.size(), b.size()) && i < same + 3; ++i)
        std::printf("  whole \"%s\", in parts \"%s\"\n", qPrintable(a[i]), qPrintable(b[i]));
    const qsizetype blankWhole = blankLines(whole), blankParts = blankLines(inParts);
    std::printf("%s: %d parts; lines and their words %s%s; %lld words whole, %lld in parts, the first %lld with the "
                "same boxes; %lld lines without words whole, %lld in parts; %lld boxes cut a glyph whole, %lld in parts\n",
                qPrintable(name), runner.ran, sameText ? "the same" : "DIFFER",
                !sameText && sameWords ? " (the same words and boxes, their lines in another order)" : "", qlonglong(a.size()),
                qlonglong(b.size()), qlonglong(same), qlonglong(blankWhole), qlonglong(blankParts),
                qlonglong(boxesCuttingGlyphs(page, whole)), qlonglong(boxesCuttingGlyphs(page, inParts)));
    return sameText && blankWhole == 0 && blankParts == 0;
}

// Pages of other kinds whose reading is shared out: forms ruled into boxes, a letter, a W-2, and
// small type on a screen, which is read enlarged.
QList<std::pair<QString, QImage>> sharedOutFixtures()
{
    const bench::Holder &holder = bench::holders().first();
    QList<std::pair<QString, QImage>> pages;
    for (const bench::UnseenPage &page :
         {bench::intakeForm(holder, 0, false), bench::letter(holder, 1), bench::w2Form(holder, 0), bench::smallAndCardPages().first()})
        pages.append({page.name, page.image});
    return pages;
}

// The page images in a folder (PNG and JPEG).
QList<std::pair<QString, QImage>> pagesIn(const QString &folder)
{
    QList<std::pair<QString, QImage>> pages;
    if (!QFileInfo(folder).isDir())
        return pages;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"*.png", "*.jpg", "*.jpeg", "*.JPG"}, QDir::Files, QDir::Name)) {
        try {
            pages.append({name, TesseractOcrEngine::readImage(dir.filePath(name))});
        } catch (const std::exception &e) {
            std::printf("%s: not read (%s)\n", qPrintable(name), e.what());
        }
    }
    return pages;
}

// The pages whose readings are compared: the benchmark's, the other kinds and those in the folders
// named among the arguments.
QList<std::pair<QString, QImage>> checkedPages(const QList<Case> &cases, const QStringList &arguments)
{
    QList<std::pair<QString, QImage>> pages;
    for (const Case &c : cases)
        for (const QString &image : c.images)
            pages.append({c.name + QStringLiteral(", ") + image.section(u'/', -1), TesseractOcrEngine::readImage(image)});
    pages += sharedOutFixtures();
    for (const QString &argument : arguments.mid(1))
        pages += pagesIn(argument);
    return pages;
}

// Whether every page's words read the same with their recognition shared out after its layout.
bool readsTheSameSharedOut(const QList<std::pair<QString, QImage>> &pages)
{
    TesseractOcrEngine engine;
    tesseract::TessBaseAPI layoutEngine, reader;
    if (!engine.init({"eng"}) || layoutEngine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0
        || reader.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        fail(QStringLiteral("no engine"));
    int same = 0;
    for (const auto &[name, image] : pages)
        same += bench::compareSharedOut(engine, layoutEngine, reader, name, image);
    std::printf("%d of %lld pages read the same shared out every way\n", same, qlonglong(pages.size()));
    layoutEngine.End();
    reader.End();
    return same == pages.size();
}

} // namespace

int main(int argc, char **argv)
{
    quendral::bench::prepareQuietBench(argv);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    QList<Case> cases{{"one dense page", {}, {}, {}, {}}, {"two dense pages", {}, {}, {}, {}}, {"one-page form", {}, {}, {}, {}}};
    const QList<QList<QByteArray>> jpegs{{noisyScanJpeg(0, true)},
                                         {noisyScanJpeg(0, true), noisyScanJpeg(1, true)},
                                         {benchJpeg(formScanImage(0), 85)}};
    for (qsizetype i = 0; i < cases.size(); ++i) {
        cases[i].pdf = dir.filePath(QStringLiteral("case%1.pdf").arg(i));
        writeScanPdf(cases[i].pdf, int(jpegs[i].size()), jpegs[i]);
        cases[i].images = renderForBaseline(cases[i].pdf, dir.filePath(QStringLiteral("images%1").arg(i)));
    }
    if (app.arguments().contains(QStringLiteral("--check")) || app.arguments().contains(QStringLiteral("--check-before"))) {
        PageBands::readFormsWhole = !app.arguments().contains(QStringLiteral("--check-before"));
        bool same = true;
        for (const auto &[name, page] : checkedPages(cases, app.arguments()))
            same = readsTheSameInParts(name, page) && same;
        return same ? 0 : 1;
    }
    if (app.arguments().contains(QStringLiteral("--shared-out")))
        return readsTheSameSharedOut(checkedPages(cases, app.arguments())) ? 0 : 1;
    std::printf("%d cores, load %s\n", QThread::idealThreadCount(), qPrintable(loadAverage()));
    static const char *const kinds[3] = {"now", "before", "tesseract"};
    for (int round = 0; round < rounds; ++round) {
        for (Case &c : cases) {
            for (int turn = 0; turn < 3; ++turn) {
                const int kind = (turn + round) % 3;
                const Run run = kind == 2 ? baseline(c.images) : program(c, dir.path(), kind == 1);
                c.wall[kind] << run.wall;
                c.cpu[kind] << run.cpu;
                std::printf("round %d, %s, %s: %.2f s, %.2f CPU s\n", round + 1, c.name, kinds[kind], run.wall, run.cpu);
                std::fflush(stdout);
            }
        }
    }
    std::printf("load %s; medians of %d rounds:\n", qPrintable(loadAverage()), rounds);
    for (const Case &c : cases) {
        const double baseWall = median(c.wall[2]), baseCpu = median(c.cpu[2]);
        std::printf("%s: tesseract %.2f s, %.2f CPU s; now %.2f s, %.2f CPU s (wall %.2f, CPU %.2f of tesseract's); "
                    "before %.2f s, %.2f CPU s (wall %.2f, CPU %.2f)\n",
                    c.name, baseWall, baseCpu, median(c.wall[0]), median(c.cpu[0]), median(c.wall[0]) / baseWall,
                    median(c.cpu[0]) / baseCpu, median(c.wall[1]), median(c.cpu[1]), median(c.wall[1]) / baseWall,
                    median(c.cpu[1]) / baseCpu);
    }
    return 0;
}
