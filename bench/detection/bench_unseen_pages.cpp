// How well "Redact all PII" does on real-looking pages it was never tuned on (unseen_pages.h):
// each page is opened as an image, scanned by the real Tesseract engine through the OCR
// channel, redacted by the engine, and burnt in as export burns it. Then, from the outside:
//   - in-format items covered whole: every glyph pixel of the item black in the burnt page;
//   - black-outs on no personal data: black-outs whose box touches no glyph of any item;
//   - pages doubted: pages the export would name as possibly not fully read, among the pages
//     OCR read whole (every word of every item read, nothing written by hand) and the others;
//   - the OCR CPU time of the pages read enlarged (small type), against reading them as they are.
// Run: build/bench/detection/bench_unseen_pages [jobs] [folder to keep the pages and results]
// (jobs: pages worked on side by side, 4 unless told.)
//
// Not a Google Benchmark: the figures are counts of one run, not timings.

#include "../unseen_small_pages.h"
#include "../workspace/workspace_rig.h"

#include "detection/copilot_bridge.h"
#include "detection/intent_parser.h"
#include "detection/redaction_store.h"
#include "host/linux/letter_height.h"
#include "host/linux/ocr_page_frame.h"
#include "quiet_bench.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "services/export/page_compositor.h"
#include "workspace/page_doubts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

using namespace quendral;
using namespace quendral::bench;

namespace {

// Redacts a set of page images and counts, pixel by pixel, what the black-outs hide and which of
// them hide nothing personal. Each page gets a workspace of its own, whose black-outs, doubts and
// recognised words come back as one outcome. That outcome is burnt into the page image and
// compared with the page's word map, which links glyph pixels to items. main starts the pages in
// batches, judges them in page order and sums the tallies. The enlargement report must come after
// all of that, because it flips a static setting of the OCR engine.
struct Outcome {
    QList<Redaction> blackouts;
    bool doubted = false;
    QSet<QString> read; // the words OCR read, lower-cased, without the marks around them
};

// Brings a recognised word and an item's word to one form, so that case and punctuation do not
// decide the match: "(Smith)," becomes "smith". Full stops are kept inside a word, as in an e-mail
// address, and dropped at its end, where they close a sentence.
QString bareWord(const QString &word)
{
    QString out;
    for (const QChar c : word)
        if (c.isLetterOrNumber() || c == u'-' || c == u'/' || c == u'@' || c == u'.')
            out += c.toLower();
    while (out.endsWith(u'.'))
        out.chop(1);
    return out;
}

// A QCoro task starts running at once and goes on after its caller's statement has ended. workDir
// refers to a temporary in main, so it may be read only before the first co_await; imagePath
// refers to an element of a list that outlives the task.
QCoro::Task<Outcome> redact(const QString &workDir, const QString &imagePath)
{
    QDir().mkpath(workDir);
    WorkspaceRig rig(workDir, imagePath);
    co_await rig.controller->_openFileAtPath(imagePath);
    co_await rig.controller->_runAiShield();
    co_await rig.controller->bridge().executeIntent(*parseRedactionIntent(QStringLiteral("Redact all PII")));
    Outcome outcome;
    outcome.doubted = !rig.controller->pageDoubts().isEmpty();
    // value(0) yields an empty page when nothing was opened, and the set of read words then stays
    // empty.
    for (const OcrElement &word : rig.controller->pages().value(0).words)
        outcome.read.insert(bareWord(word.text));
    for (const Redaction &r : rig.controller->bridge().store().blackouts(0))
        if (r.isActive())
            outcome.blackouts.append(r);
    co_return outcome;
}

// An item with no pixel blackened is in neither whole nor partly, so the two may add up to less
// than items.
struct Tally {
    int items = 0;
    int whole = 0;
    int partly = 0;
};

struct PageResult {
    QString name;
    std::map<QString, Tally> byKind; // in-format items by kind
    Tally inFormat;
    Tally names;
    int blackouts = 0;
    int onNothing = 0;
    std::map<QString, int> onNothingBy; // by category
    bool doubted = false;
    bool handwritten = false;
    bool readWhole = false; // every word of every item read, none written by hand
};

// Judges from the pixels of the burnt page and not from the black-outs' own coordinates, so an
// item counts as covered only if the image hides it. burnt may be null; otherwise it receives the
// redacted image.
PageResult judge(const UnseenPage &page, const Outcome &outcome, QImage *burnt)
{
    PageResult result;
    result.name = page.name;
    result.doubted = outcome.doubted;
    result.handwritten = page.handwritten;
    // Words are matched by text alone, wherever on the page they were read. A page without item
    // words counts as read whole unless it is handwritten.
    result.readWhole = !page.handwritten && std::all_of(page.words.cbegin(), page.words.cend(), [&](const ItemWord &w) {
        return outcome.read.contains(bareWord(w.text));
    });
    // The loops below read the scan lines as QRgb, which needs this 32-bit format.
    const QImage redacted = PageCompositor::composite(page.image, outcome.blackouts).convertToFormat(QImage::Format_RGB32);
    if (burnt)
        *burnt = redacted;

    // For each item, all its glyph pixels and those not black after burning in. With 120 pixels, 0
    // left means whole, 30 left means partly, and 120 left means not covered.
    QList<int> total(page.items.size(), 0);
    QList<int> left(page.items.size(), 0);
    for (int y = 0; y < page.wordMap.height(); ++y) {
        const QRgb *out = reinterpret_cast<const QRgb *>(redacted.constScanLine(y));
        for (int x = 0; x < page.wordMap.width(); ++x) {
            const int word = wordAt(page.wordMap, x, y);
            if (word < 0 || word >= page.words.size())
                continue;
            const int id = page.words[word].item;
            ++total[id];
            // The mask drops the alpha byte. Just one pixel that is not fully black keeps the item
            // from counting as whole.
            if ((out[x] & 0xffffff) != 0)
                ++left[id];
        }
    }
    for (qsizetype k = 0; k < page.items.size(); ++k) {
        const PersonalItem &item = page.items[k];
        // An item without glyph pixels has nothing left uncovered and would otherwise pass as
        // covered whole.
        if (total[k] == 0)
            continue;
        const bool whole = left[k] == 0;
        const bool partly = !whole && left[k] < total[k];
        // Names have their own tally whatever their inFormat says; other items count only when in
        // format.
        Tally &t = item.kind == u"name" ? result.names : result.inFormat;
        if (item.kind != u"name" && !item.inFormat)
            continue;
        ++t.items;
        t.whole += whole ? 1 : 0;
        t.partly += partly ? 1 : 0;
        if (item.kind != u"name") {
            Tally &kind = result.byKind[item.kind];
            ++kind.items;
            kind.whole += whole ? 1 : 0;
            kind.partly += partly ? 1 : 0;
        }
    }

    for (const Redaction &r : outcome.blackouts) {
        ++result.blackouts;
        const double grow = PageCompositor::inflation;
        // The box is grown by the compositor's own margin and rounded outwards, then clipped to
        // the map so that the loops below stay on valid scan lines. A box wholly off the page
        // becomes empty and counts as touching nothing.
        const QRect box = QRectF(r.rect.left - grow, r.rect.top - grow, r.rect.width() + 2 * grow, r.rect.height() + 2 * grow)
                              .toAlignedRect()
                              .intersected(page.wordMap.rect());
        bool onItem = false;
        for (int y = box.top(); y <= box.bottom() && !onItem; ++y) {
            const QRgb *map = reinterpret_cast<const QRgb *>(page.wordMap.constScanLine(y));
            // Any non-zero map pixel will do, so a black-out on a name or on an item out of format
            // is not counted as needless.
            for (int x = box.left(); x <= box.right() && !onItem; ++x)
                onItem = (map[x] & 0xffffff) != 0;
        }
        if (!onItem) {
            ++result.onNothing;
            ++result.onNothingBy[r.category];
        }
    }
    return result;
}

void add(Tally &to, const Tally &from)
{
    to.items += from.items;
    to.whole += from.whole;
    to.partly += from.partly;
}

// Counts the calling thread only: waiting and other threads' work are left out, so only
// differences taken on one thread mean anything.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The OCR CPU time of the pages whose small type is read enlarged, read so and as they are, on
// one engine of this thread.
void reportEnlargementCost(const QList<UnseenPage> &pages)
{
    TesseractOcrEngine engine;
    // Without the English language data the report is left out and the rest of the run still
    // stands.
    if (!engine.init({QStringLiteral("eng")}))
        return;
    double enlarged = 0;
    double asTheyAre = 0;
    int count = 0;
    for (const UnseenPage &page : pages) {
        const QImage flat = OcrPageFrame::flatten(page.image);
        // A factor of 1 or less means the page is read at its own size, so there is nothing to
        // compare.
        const double enlargement = LetterHeight::enlargement(LetterHeight::of(flat), flat.size());
        if (enlargement <= 1)
            continue;
        ++count;
        double seconds[2] = {0, 0};
        int words[2] = {0, 0};
        for (const bool enlarge : {true, false}) {
            // The setting is static and so shared by all engines; it is put back to true after
            // each page. Index 0 holds the enlarged reading, index 1 the plain one.
            TesseractOcrEngine::enlargeSmallText = enlarge;
            const double start = threadCpuSeconds();
            const TesseractOcrEngine::Reading reading = engine.read(page.image);
            seconds[enlarge ? 0 : 1] = threadCpuSeconds() - start;
            for (const RecognisedLine &line : reading.lines)
                words[enlarge ? 0 : 1] += int(line.words.size());
        }
        TesseractOcrEngine::enlargeSmallText = true;
        enlarged += seconds[0];
        asTheyAre += seconds[1];
        std::printf("  %-40s enlarged %.1fx: %5.2f s CPU, %4d words; as it is: %5.2f s CPU, %4d words\n",
                    qPrintable(page.name), enlargement, seconds[0], words[0], seconds[1], words[1]);
    }
    std::printf("OCR CPU of %d pages read enlarged: %.2f s, read as they are: %.2f s (%.1fx)\n", count, enlarged,
                asTheyAre, asTheyAre > 0 ? enlarged / asTheyAre : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    quendral::bench::prepareQuietBench(argv);
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so the pages then run one at a
    // time.
    const int jobs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 4;
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!keep.isEmpty())
        QDir().mkpath(keep);

    QElapsedTimer clock;
    clock.start();
    const QList<UnseenPage> pages = unseenPages() + smallAndCardPages();
    QTemporaryDir dir;
    QList<QString> paths;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        paths.append(dir.filePath(QStringLiteral("page-%1.png").arg(i + 1, 2, 10, QLatin1Char('0'))));
        pages[i].image.save(paths.last());
        if (!keep.isEmpty())
            pages[i].image.save(QDir(keep).filePath(QStringLiteral("page-%1.png").arg(i + 1, 2, 10, QLatin1Char('0'))));
    }

    QList<PageResult> results;
    // With 10 pages and 4 jobs the batches are pages 1 to 4, 5 to 8, and 9 and 10. A new batch
    // starts only when the one before it is done, so one slow page holds up the next batch.
    for (qsizetype first = 0; first < pages.size(); first += jobs) {
        std::vector<QCoro::Task<Outcome>> running;
        for (qsizetype i = first; i < std::min(pages.size(), first + jobs); ++i)
            running.push_back(redact(dir.filePath(QStringLiteral("run-%1").arg(i + 1)), paths[i]));
        for (size_t j = 0; j < running.size(); ++j) {
            const qsizetype i = first + qsizetype(j);
            // Waiting runs the event loop, in which the other tasks of the batch advance too. The
            // results keep page order whichever task ends first.
            const Outcome outcome = QCoro::waitFor(std::move(running[j]));
            QImage burnt;
            results.append(judge(pages[i], outcome, keep.isEmpty() ? nullptr : &burnt));
            if (!keep.isEmpty())
                burnt.save(QDir(keep).filePath(QStringLiteral("page-%1-redacted.png").arg(i + 1, 2, 10, QLatin1Char('0'))));
        }
    }

    std::printf("%-40s %10s %8s %10s %8s %5s  %s\n", "page", "in-format", "names", "bars/none", "doubted", "read",
                "bars on no personal data by category");
    Tally inFormat;
    Tally names;
    std::map<QString, Tally> byKind;
    int blackouts = 0;
    int onNothing = 0;
    // The same pages are split twice, by handwriting and by whether OCR read them whole, so each
    // pair of totals adds up to the number of pages. Handwritten pages always fall under not read
    // whole.
    int handwritten = 0;
    int handwrittenDoubted = 0;
    int others = 0;
    int othersDoubted = 0;
    int readWhole = 0;
    int readWholeDoubted = 0;
    int notReadWhole = 0;
    int notReadWholeDoubted = 0;
    for (const PageResult &r : results) {
        QStringList by;
        for (const auto &[category, n] : r.onNothingBy)
            by << QStringLiteral("%1 %2").arg(category).arg(n);
        // The fifth column gives black-outs on no personal data over all black-outs: 3/12 means
        // that 3 of 12 touched no item.
        std::printf("%-40s %6d/%-3d %4d/%-3d %5d/%-4d %8s %5s  %s\n", qPrintable(r.name), r.inFormat.whole, r.inFormat.items,
                    r.names.whole, r.names.items, r.onNothing, r.blackouts, r.doubted ? "yes" : "no",
                    r.readWhole ? "yes" : "no", qPrintable(by.join(QStringLiteral(", "))));
        (r.readWhole ? readWhole : notReadWhole) += 1;
        (r.readWhole ? readWholeDoubted : notReadWholeDoubted) += r.doubted ? 1 : 0;
        add(inFormat, r.inFormat);
        add(names, r.names);
        // A kind met for the first time starts from a zeroed tally, which the map creates on
        // access.
        for (const auto &[kind, t] : r.byKind)
            add(byKind[kind], t);
        blackouts += r.blackouts;
        onNothing += r.onNothing;
        (r.handwritten ? handwritten : others) += 1;
        (r.handwritten ? handwrittenDoubted : othersDoubted) += r.doubted ? 1 : 0;
    }
    // The percentage is guarded against a run without items; 45 whole out of 60 prints as 75 %.
    std::printf("\nin-format items covered whole: %d of %d (%.0f %%), partly covered: %d\n", inFormat.whole,
                inFormat.items, inFormat.items ? 100.0 * inFormat.whole / inFormat.items : 0.0, inFormat.partly);
    for (const auto &[kind, t] : byKind)
        std::printf("  %-10s %d of %d whole, %d partly\n", qPrintable(kind), t.whole, t.items, t.partly);
    std::printf("names covered whole: %d of %d, partly covered: %d\n", names.whole, names.items, names.partly);
    std::printf("black-outs on no personal data: %d of %d (%.0f %%)\n", onNothing, blackouts,
                blackouts ? 100.0 * onNothing / blackouts : 0.0);
    std::printf("pages doubted: %d of %d hand-filled, %d of %d others\n", handwrittenDoubted, handwritten, othersDoubted,
                others);
    std::printf("pages doubted: %d of %d read whole, %d of %d not read whole\n", readWholeDoubted, readWhole,
                notReadWholeDoubted, notReadWhole);
    reportEnlargementCost(pages);
    // The clock started before the pages were made, so this covers generating, redacting, judging
    // and the enlargement report.
    std::printf("time: %.1f s\n", clock.elapsed() / 1000.0);
    return 0;
}
