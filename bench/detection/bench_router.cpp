// The command router through the real model process, set against its 20 s limit: a routed
// message while the router's context is held, and one after a name extraction or another
// context size (a limit switch: a new context on the weights already loaded). Runs on the tiny
// generated model, and on the real model file when the model folder holds one.
//
//   bench_router    needs Node.js 20 and runtime/llm/node_modules (scripts/setup.sh)

#include "../../tests/services/ai/tiny_gguf.h"
#include "detection/copilot_intent_service.h"
#include "services/ai/ai_service.h"
#include "services/ai/model_downloader.h"
#include "services/ai/process_runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quendral;

namespace {

// Times one routed message from the call to the answer of the model process, and keeps the slowest
// call beside the library's own figures. main builds a Rig for each model file, with a runtime,
// service and router of its own, and stores its address in a global pointer before the benchmarks
// run. The benchmark body reads that pointer, brings the process into the chosen state with the
// timer paused, then times the routed call alone.
class FixedModelFile final : public ModelFileSource {
public:
    explicit FixedModelFile(QString path) : m_path(std::move(path)) {}
    QCoro::Task<QString> obtainModelFile(ProgressCallback) override { co_return m_path; }

private:
    QString m_path;
};

struct Rig {
    // The members' order matters: they are destroyed in reverse, so the router goes before the
    // service it was built on.
    std::shared_ptr<ProcessRuntime> runtime;
    std::unique_ptr<AiService> service;
    std::unique_ptr<CopilotIntentService> router;

    Rig(const QString &modelPath, const QString &folder)
    {
        runtime = std::make_shared<ProcessRuntime>(QStringLiteral("node"),
                                                   QStringLiteral(QUENDRAL_SOURCE_DIR "/runtime/llm/llm_server.mjs"));
        AiService::Dependencies deps;
        deps.runtime = runtime;
        // The source hands back a path on disk at once, so obtaining the model adds no download.
        deps.modelSource = std::make_shared<FixedModelFile>(modelPath);
        deps.modelDirectory = folder;
        deps.isArm64Host = [] { return false; };
        service = std::make_unique<AiService>(std::move(deps));
        service->initRuntime();
        // Blocks in a nested event loop until the engine has started, which needs the
        // QCoreApplication in main to exist already.
        QCoro::waitFor(service->initEngine());
        router = std::make_unique<CopilotIntentService>(*service);
    }
};

Rig *tiny = nullptr;
Rig *real = nullptr;

enum class Before { nothing, nameExtraction, otherContext };

void routeOnce(benchmark::State &state, Rig *rig, Before before)
{
    if (!rig || !rig->service->isReady()) {
        state.SkipWithError("skipped: no model file in the model folder, or it did not load");
        return;
    }
    const QString message = QStringLiteral("please get rid of Maria's phone number");
    (void)QCoro::waitFor(rig->router->parseWithLlm(message)); // the router's context is built once
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Repeated ahead of each timed call, since the routed call before it has used the process
        // in between.
        if (before == Before::nameExtraction)
            (void)QCoro::waitFor(rig->service->extractNames(QStringLiteral("John Smith met Jane Doe.")));
        else if (before == Before::otherContext)
            (void)QCoro::waitFor(rig->runtime->activeModel(256));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        (void)QCoro::waitFor(rig->router->parseWithLlm(message));
        // The library reports an average over the iterations, while a time limit is broken by a
        // single slow call, so the maximum is kept by hand.
        worstMs = std::max(worstMs, double(timer.nsecsElapsed()) / 1e6);
    }
    if (rig->service->inferenceDisabled())
        state.SkipWithError("a router call failed and switched model use off");
    state.counters["worst_ms"] = worstMs;
    // A slowest call of 5000 ms gives 0.25, a quarter of the limit.
    state.counters["worst_share_of_20s"] = worstMs / 20000.0;
}

} // namespace

// Real time is used because the model works in another process, whose CPU time is not counted
// here. The macro reads the global pointer when the benchmark runs, not when it is registered, so
// main can still set it.
BENCHMARK_CAPTURE(routeOnce, tiny_held, tiny, Before::nothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(routeOnce, tiny_after_name_extraction, tiny, Before::nameExtraction)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(routeOnce, tiny_after_other_context, tiny, Before::otherContext)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(routeOnce, real_held, real, Before::nothing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(routeOnce, real_after_name_extraction, real, Before::nameExtraction)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tinyPath = QDir(dir.path()).filePath(QStringLiteral("tiny.gguf"));
    if (!test::writeTinyGguf(tinyPath))
        return 1;
    Rig tinyRig(tinyPath, dir.path());
    tiny = &tinyRig;
    std::unique_ptr<Rig> realRig;
    const QString realPath = QDir(AiService::_modelDirectory()).filePath(modelFileName());
    // The size of a missing file is 0, so a missing and a too small file both leave the pointer
    // null, and routeOnce then reports the real-model cases as skipped.
    if (QFileInfo(realPath).size() > kModelMinimumBytes) {
        realRig = std::make_unique<Rig>(realPath, dir.path());
        real = realRig.get();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
