// "Redact all PII" without the model on synthetic 50- and 200-page documents, every page on a real
// canvas state, with the real event loop running the zero-length yields between steps.
//   build/bench/detection/bench_redact_all
// "ms_per_page" is the run's time over its pages; the goal is well under 30 ms per page (1 %
// of the ~3 s Tesseract takes for one 300-dpi page). "longest_ui_stretch_ms" is the longest
// time the run held the event loop, seen by a zero-interval timer beside it, at 50 and 200
// pages, plain and dense (about 135 black-outs a page), with "longest_ui_stretch_cpu_ms" the
// UI thread's own CPU time in it; the goal is at most 50 ms. bench_redact_all_window runs the
// same command in the window.
#include "../../tests/support/test_pages.h"
#include "../cpu_time.h"
#include "../form_pages.h"
#include "../ui_heartbeat.h"
#include "detection/copilot_bridge.h"
#include "detection/redaction_intent.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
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

using bench::Heartbeat;
using bench::Page;
using bench::makeDocument;

const std::vector<Page> &document(bool dense)
{
    static const std::vector<Page> plain = makeDocument(kMaxPages, false);
    static const std::vector<Page> filled = makeDocument(kMaxPages, true);
    return dense ? filled : plain;
}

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
        for (int p = 0; p < pageCount; ++p) {
            texts.append(pages[p].text);
            wordLists.append(pages[p].ocr.words);
            lineLists.append(pages[p].ocr.lines);
            // Every page shows its canvas, a view of the store, as in the workspace.
            canvases.push_back(std::make_unique<ManualRedactionCanvasState>(bridge->storeHandle(), p));
        }
        bridge->setPages(quendral::test::pagesOf(texts, wordLists, lineLists));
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
            bars += bridge->store().blackouts(p).size();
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
