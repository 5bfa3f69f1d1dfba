// "Redact all PII" without the model on a synthetic 50-page document, every page on a real
// canvas state, with the real event loop running the zero-length yields between steps.
//   build/bench/detection/bench_redact_all
// "ms_per_page" is the run's time over its pages; the goal is well under 30 ms per page (1 %
// of the ~3 s Tesseract takes for one 300-dpi page). "longest_ui_stretch_ms" is the longest
// time the run held the event loop, seen by a zero-interval timer beside it, at 50 and 200
// pages, with "longest_ui_stretch_cpu_ms" the UI thread's own CPU time in it; the goal is at
// most 50 ms.
#include "../../tests/detection/ocr_page_builder.h"
#include "../../tests/support/test_pages.h"
#include "../cpu_time.h"
#include "detection/copilot_bridge.h"
#include "detection/redaction_intent.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace quendral;
using quendral::bench::cpuSeconds;
using quendral::bench::threadCpuMs;

namespace {

constexpr int kMaxPages = 200;

struct Page {
    OcrPageBuilder ocr;
    QString text;
};

void addLine(Page &page, const QString &text, double y)
{
    page.ocr.line(text, y);
    page.text += (page.text.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

QString digits(QRandomGenerator &rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + char16_t(rng.bounded(10)));
    return s;
}

// About 50 lines of about 10 words, with personal data on a fifth of them; dense, with two
// tries for a value on every line, as on a filled form (about 135 black-outs a page).
Page makePage(QRandomGenerator &rng, int pageIndex, bool dense)
{
    static const QStringList vocabulary = QStringLiteral(
        "the report of services rendered during period account summary invoice total balance due payment "
        "received thank you for your business please review following items carefully notes remarks "
        "department office claim reference amount paid adjustment description quantity unit price")
                                              .split(u' ');
    Page page;
    double y = 40;
    if (pageIndex % 5 == 0)
        addLine(page, QStringLiteral("SSN records total: %1").arg(4 + rng.bounded(4)), y), y += 30;
    for (int l = 0; l < 50; ++l, y += 30) {
        QStringList words;
        for (int w = 0; w < 9; ++w)
            words.append(vocabulary.at(int(rng.bounded(int(vocabulary.size())))));
        for (int draw = 0; draw < (dense ? 2 : 1); ++draw) {
        switch (rng.bounded(dense ? 11 : 20)) {
        case 0: words.append(QStringLiteral("SSN %1-%2-%3").arg(digits(rng, 3), digits(rng, 2), digits(rng, 4))); break;
        case 1: words.append(QStringLiteral("SSN %1 %2 %3").arg(digits(rng, 3), digits(rng, 2), digits(rng, 4))); break;
        case 2: words.append(QStringLiteral("call (%1) %2-%3").arg(digits(rng, 3), digits(rng, 3), digits(rng, 4))); break;
        case 3: words.append(QStringLiteral("mail j.doe%1@example.com").arg(digits(rng, 2))); break;
        case 4: words.append(QStringLiteral("DOB: 0%1/1%2/19%3").arg(1 + rng.bounded(9)).arg(rng.bounded(10)).arg(digits(rng, 2))); break;
        case 5: words.append(QStringLiteral("%1 Main Street, Springfield, IL 6%2").arg(digits(rng, 4), digits(rng, 4))); break;
        case 6: words = QStringList{QStringLiteral("Account No. %1-%2").arg(digits(rng, 3), digits(rng, 3))}; break;
        case 7: words = QStringList{QStringLiteral("Driver's License: D%1").arg(digits(rng, 7))}; break;
        case 8: // an SSN broken over two lines
            words.append(QStringLiteral("SSN %1-%2-").arg(digits(rng, 3), digits(rng, 2)));
            addLine(page, words.join(u' '), y);
            y += 30;
            words = QStringList{digits(rng, 4), QStringLiteral("on file")};
            break;
        default: break;
        }
        }
        addLine(page, words.join(u' '), y);
    }
    if (pageIndex == 7) {
        QStringList longLine;
        for (int w = 0; w < 400; ++w)
            longLine.append(vocabulary.at(w % int(vocabulary.size())));
        addLine(page, longLine.join(u' '), y);
    }
    return page;
}

std::vector<Page> makeDocument(bool dense)
{
    QRandomGenerator rng(20261215);
    std::vector<Page> out;
    for (int p = 0; p < kMaxPages; ++p)
        out.push_back(makePage(rng, p, dense));
    return out;
}

const std::vector<Page> &document(bool dense)
{
    static const std::vector<Page> plain = makeDocument(false);
    static const std::vector<Page> filled = makeDocument(true);
    return dense ? filled : plain;
}

// The longest gap between two firings of a zero-interval timer while it runs, in wall time and
// in the thread's own CPU time (on a shared machine the wall time also holds waits for a core).
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
            const double cpu = threadCpuMs();
            m_longestCpu = std::max(m_longestCpu, cpu - m_cpuSince);
            m_cpuSince = cpu;
        });
        m_since.start();
        m_cpuSince = threadCpuMs();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return m_longestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    double m_cpuSince = 0;
    double m_longestCpu = 0;
};

void BM_RedactAllPii(benchmark::State &state)
{
    const int pageCount = int(state.range(0));
    const std::vector<Page> &pages = document(state.range(1) != 0);
    qint64 words = 0;
    for (int p = 0; p < pageCount; ++p)
        words += pages[p].ocr.words.size();
    double runMs = 0;
    double longestMs = 0;
    double longestCpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bridge = std::make_unique<CopilotBridge>(nullptr);
        std::vector<std::unique_ptr<ManualRedactionCanvasState>> canvases;
        QStringList texts;
        QList<QList<OcrElement>> wordLists;
        QList<QList<OcrElement>> lineLists;
        QList<CanvasKey> keys;
        for (int p = 0; p < pageCount; ++p) {
            texts.append(pages[p].text);
            wordLists.append(pages[p].ocr.words);
            lineLists.append(pages[p].ocr.lines);
            canvases.push_back(std::make_unique<ManualRedactionCanvasState>(p));
            keys.append(canvases.back().get());
        }
        bridge->setPages(quendral::test::pagesOf(texts, wordLists, lineLists));
        bridge->setCanvasKeys(keys);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        std::optional<Heartbeat> heartbeat;
        heartbeat.emplace();
        const IntentResult result = QCoro::waitFor(bridge->executeIntent(
            RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll)));
        runMs += double(timer.nsecsElapsed()) / 1e6;
        longestMs = std::max(longestMs, heartbeat->longestMs());
        longestCpuMs = std::max(longestCpuMs, heartbeat->longestCpuMs());
        heartbeat.reset();
        benchmark::DoNotOptimize(result.message);

        state.PauseTiming();
        qint64 bars = 0;
        for (int p = 0; p < pageCount; ++p)
            bars += bridge->getExportRects(p).rects.size();
        state.counters["bars"] = double(bars);
        bridge.reset();
        canvases.clear();
        state.ResumeTiming();
    }
    state.counters["pages"] = pageCount;
    state.counters["words_per_page"] = double(words) / pageCount;
    state.counters["ms_per_page"] = runMs / (double(state.iterations()) * pageCount);
    state.counters["goal_ms_per_page"] = 30;
    state.counters["longest_ui_stretch_ms"] = longestMs;
    state.counters["longest_ui_stretch_cpu_ms"] = longestCpuMs;
    state.counters["goal_longest_ui_stretch_ms"] = 50;
}
BENCHMARK(BM_RedactAllPii)
    ->ArgNames({"pages", "dense"})
    ->ArgsProduct({{50, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
