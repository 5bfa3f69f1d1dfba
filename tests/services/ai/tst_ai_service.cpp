/*
 * Checks how AiService moves between unloaded, loading, ready and error, and how it guards model
 * calls, with no real model, network or clock. The lifecycle tests build a Rig, which joins the
 * service to a scripted runtime, a fake model source and virtual time. They start a coroutine
 * through track(), let runnable work finish with settle(), move time on with advance(), and settle
 * again before they expect the coroutine to be done. Files are real but lie in temporary folders,
 * so the start log and leftover model files can be read back.
 */
#include "tst_ai_service.h"

#include "ai_fakes.h"
#include "ai_test_helpers.h"
#include "await.h"
#include "fake_delay.h"
#include "scripted_model_runtime.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

namespace {

// The member order carries a lifetime rule: service is declared last and so destroyed first, while
// the delay, the clock and the arm64 flag it reaches still exist. A Rig must stay where it was
// built, because the host check captures this.
struct Rig {
    FakeDelay delay;
    FakeClock clock;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedModelRuntime> runtime = std::make_shared<ScriptedModelRuntime>(delay);
    std::shared_ptr<FakeModelSource> source = std::make_shared<FakeModelSource>(delay);
    bool arm64 = false;
    std::unique_ptr<AiService> service;

    // Lets every scripted wait end, so no suspended coroutine outlives the test.
    ~Rig()
    {
        // This body runs before the members are destroyed, so the service is still alive when the
        // waits end. 24 hours is beyond the longest wait scripted here, the 300 s build; settle()
        // then lets the resumed coroutines finish.
        delay.advance(std::chrono::hours(24));
        settle();
    }

    Rig()
    {
        // The fake's file must lie in the folder that the service gets as modelDirectory, since
        // the tests look there for the model, its .download partial and the log.
        source->path = dir.filePath(modelFileName());
        AiService::Dependencies deps;
        deps.runtime = runtime;
        deps.modelSource = source;
        deps.modelDirectory = dir.path();
        deps.delay = &delay;
        deps.clock = &clock;
        // Reads the flag when called, so a test can set arm64 after the Rig is built, provided
        // that it does so before the start.
        deps.isArm64Host = [this] { return arm64; };
        service = std::make_unique<AiService>(std::move(deps));
    }

    QString logPath() const { return dir.filePath(QStringLiteral("ai_init.log")); }
    QString log() const { return QString::fromUtf8(readAll(logPath())); }

    // Covers starts that need no virtual time: it settles but does not advance, so a start with a
    // scripted wait fails the check. A start that ends in error is done as well; callers tell the
    // outcome from engineStatus(). A failed check leaves this helper, not the test that called it.
    void start()
    {
        auto state = std::make_shared<Started>();
        auto task = track(service->initEngine(), state);
        settle();
        QVERIFY(state->done);
    }

    void makeReady()
    {
        start();
        QCOMPARE(service->engineStatus(), EngineStatus::ready);
    }
};

// Asks for a limit of 256 where a start builds for 2048, which makes the runtime build another
// model. The pointer comes in by value, so the coroutine frame holds its own reference across both
// waits, whatever becomes of the lambda that called it.
QCoro::Task<QString> askRouter(std::shared_ptr<ScriptedModelRuntime> runtime)
{
    auto model = co_await runtime->activeModel(256);
    auto chat = model->openChat(ChatOptions{});
    chat->addUserMessage(QStringLiteral("redact all emails"));
    co_return co_await chat->reply();
}

} // namespace

// Follows one good start through its signals, progress callback, runtime calls and final state.
// The first and last status are pinned but not the number of signals between them, so further
// progress signals do not break the test.
void AiServiceTest::startReachesReadyAndReportsProgress()
{
    Rig rig;
    QList<EngineStatus> seen;
    QObject::connect(rig.service.get(), &AiService::changed, [&] { seen << rig.service->engineStatus(); });
    QList<double> reported;
    auto state = std::make_shared<Started>();
    auto task = track(rig.service->initEngine([&](double v) { reported << v; }), state);
    settle();
    QVERIFY(state->done);
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);
    QVERIFY(rig.service->isReady());
    QVERIFY(rig.service->inferenceModel());
    QCOMPARE(rig.service->errorMessage(), std::nullopt);
    QCOMPARE(rig.service->downloadProgress(), 1.0);
    QCOMPARE(reported, (QList<double>{0.5, 1.0}));
    QCOMPARE(seen.first(), EngineStatus::loading);
    QCOMPARE(seen.last(), EngineStatus::ready);
    QCOMPARE(rig.runtime->installs, QStringList{rig.source->path});
    QCOMPARE(rig.runtime->builds, std::vector<int>{2048});
    QVERIFY(!QFile::exists(rig.logPath())); // a good start writes no line
    QVERIFY(!rig.service->isStartInFlight());

    rig.start(); // ready: nothing more happens
    QCOMPARE(rig.source->calls, 1);
}

void AiServiceTest::failedStartsEndInErrorWithTheirText_data()
{
    // An empty failure text means that the step succeeds, so each row breaks exactly one of
    // download, install and build. The last two share the LOAD_FAILED tag and the load prefix; a
    // failed download has its own.
    QTest::addColumn<QString>("downloadFailure");
    QTest::addColumn<QString>("installFailure");
    QTest::addColumn<QString>("buildFailure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("download failure is told apart by its prefix")
        << "Model download failed after 3 attempts: HTTP 403 downloading model weights" << "" << ""
        << "Download failed: Model download failed after 3 attempts: HTTP 403 downloading model weights"
        << "[2026-01-02T03:04:05.000] DOWNLOAD_FAILED: Model download failed after 3 attempts: HTTP 403 downloading model weights\n";
    QTest::newRow("install failure is a load failure") << "" << "Model file not found or not readable." << ""
        << "Model failed to load: Model file not found or not readable."
        << "[2026-01-02T03:04:05.000] LOAD_FAILED: Model file not found or not readable.\n";
    QTest::newRow("runtime's load error reaches the text") << "" << ""
        << "Invalid GGUF magic."
        << "Model failed to load: Invalid GGUF magic."
        << "[2026-01-02T03:04:05.000] LOAD_FAILED: Invalid GGUF magic.\n";
}

void AiServiceTest::failedStartsEndInErrorWithTheirText()
{
    QFETCH(QString, downloadFailure);
    QFETCH(QString, installFailure);
    QFETCH(QString, buildFailure);
    QFETCH(QString, message);
    QFETCH(QString, logLine);
    Rig rig;
    if (!downloadFailure.isEmpty())
        rig.source->failure = downloadFailure;
    if (!installFailure.isEmpty())
        rig.runtime->installFailure = installFailure;
    if (!buildFailure.isEmpty())
        rig.runtime->buildFailure = buildFailure;
    // Plants a finished model and a partial to see which of them a failed start removes. After a
    // failed download both remain; after a failed install or build the partial is gone and the
    // model stays.
    QVERIFY(writeBytes(rig.source->path, "model"));
    QVERIFY(writeBytes(rig.source->path + ".download", "partial"));

    rig.start();
    QCOMPARE(rig.service->engineStatus(), EngineStatus::error);
    QCOMPARE(rig.service->errorMessage(), std::optional<QString>(message));
    // Compares the whole log, so one failed start must write exactly one line. The fake clock
    // fixes its time stamp.
    QCOMPARE(rig.log(), logLine);
    QVERIFY(!rig.service->isReady());
    QVERIFY(QFile::exists(rig.source->path)); // the model file stays for a retry
    QCOMPARE(QFile::exists(rig.source->path + ".download"), !downloadFailure.isEmpty());
}

void AiServiceTest::loadTimeOutStopsTheRuntimeAndKeepsTheFile()
{
    Rig rig;
    // The build takes 300 s against a load limit of 240 s. At 239 s the start is still loading;
    // one second later it ends in error and has halted the runtime once.
    rig.runtime->buildTime = 300s;
    QVERIFY(writeBytes(rig.source->path, "model"));
    auto state = std::make_shared<Started>();
    auto task = track(rig.service->initEngine(), state);
    settle();
    rig.delay.advance(239s);
    QVERIFY(!state->done);
    QCOMPARE(rig.service->engineStatus(), EngineStatus::loading);
    rig.delay.advance(1s);
    settle();
    QVERIFY(state->done);
    QCOMPARE(rig.service->engineStatus(), EngineStatus::error);
    QCOMPARE(rig.service->errorMessage(), std::optional<QString>("Model failed to load: Model load timed out after 240 s."));
    QCOMPARE(rig.runtime->halts, 1);
    QVERIFY(QFile::exists(rig.source->path));

    // The stopped build does not come back as the active model; a retry loads again.
    rig.delay.advance(100s);
    // Virtual time now stands at 340 s, past the 300 s at which the stopped build would have
    // ended, so a late result would show here. An active limit of 0 means that no model is active.
    settle();
    QCOMPARE(rig.runtime->activeLimit(), 0);
    rig.runtime->buildTime = 1s;
    rig.service->resetForRetry();
    auto retry = track(rig.service->initEngine(), state = std::make_shared<Started>());
    rig.delay.advance(1s);
    settle();
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);
    QCOMPARE(rig.runtime->builds, (std::vector<int>{2048, 2048}));
}

void AiServiceTest::arm64SkipsEveryStartWithoutFetching()
{
    Rig rig;
    rig.arm64 = true;
    rig.start();
    // Without this reset the second start would be refused in the error state, and the log would
    // hold one line instead of two.
    rig.service->resetForRetry();
    rig.start();
    QCOMPARE(rig.service->engineStatus(), EngineStatus::error);
    QCOMPARE(rig.service->errorMessage(),
             std::optional<QString>("Model not available: ARM64 Windows is not yet supported."));
    const QString line = "[2026-01-02T03:04:05.000] SKIP_ARM64: ARM64 host detected; no native LiteRT-LM DLLs.\n";
    QCOMPARE(rig.log(), line + line);
    QCOMPARE(rig.source->calls, 0);
    QVERIFY(rig.runtime->builds.empty());
}

void AiServiceTest::secondCallerJoinsTheStartWithoutItsCallback()
{
    Rig rig;
    // Five seconds of fetching keep the first start in flight while the second call arrives. Both
    // tasks then end with the same start after a single fetch, and the progress goes to the first
    // caller's callback alone.
    rig.source->after = 5s;
    QList<double> first, second;
    auto a = std::make_shared<Started>(), b = std::make_shared<Started>();
    auto ta = track(rig.service->initEngine([&](double v) { first << v; }), a);
    auto tb = track(rig.service->initEngine([&](double v) { second << v; }), b);
    settle();
    QVERIFY(rig.service->isStartInFlight());
    QVERIFY(!a->done && !b->done);
    rig.delay.advance(5s);
    settle();
    QVERIFY(a->done && b->done);
    QCOMPARE(rig.source->calls, 1);
    QCOMPARE(first, (QList<double>{0.5, 1.0}));
    QVERIFY(second.isEmpty());
    QVERIFY(!rig.service->isStartInFlight());
}

void AiServiceTest::errorStaysUntilResetForRetry()
{
    Rig rig;
    rig.source->failure = QStringLiteral("Supabase unavailable — cannot resolve the model URL.");
    rig.start();
    rig.start();
    QCOMPARE(rig.source->calls, 1); // no start in error

    rig.service->resetForRetry();
    QCOMPARE(rig.service->engineStatus(), EngineStatus::unloaded);
    QCOMPARE(rig.service->downloadProgress(), 0.0);
    QVERIFY(rig.service->errorMessage().has_value()); // the text stays until a start begins

    rig.source->failure.reset();
    // Created after the reset, so it counts the signals of the new start alone: at least one for
    // loading and one for ready.
    QSignalSpy spy(rig.service.get(), &AiService::changed);
    rig.start();
    QCOMPARE(rig.source->calls, 2);
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);
    QCOMPARE(rig.service->errorMessage(), std::nullopt);
    QVERIFY(spy.count() >= 2);

    rig.service->resetForRetry(); // outside error: nothing
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);
}

void AiServiceTest::startLogKeepsItsLastFiftyLines()
{
    Rig rig;
    rig.source->failure = QStringLiteral("x");
    // 49 long lines: past the size limit once one more is written, yet still 50 lines, so all stay.
    QByteArray lines;
    for (int i = 0; i < 49; ++i)
        lines += "line " + QByteArray::number(i) + ' ' + QByteArray(1100, 'a') + '\n';
    QVERIFY(writeBytes(rig.logPath(), lines));
    rig.start();
    QByteArray after = readAll(rig.logPath());
    QVERIFY(after.size() > 51200);
    QCOMPARE(after.count('\n'), 50);
    QVERIFY(after.startsWith("line 0 "));

    for (int i = 0; i < 2; ++i) {
        rig.service->resetForRetry();
        rig.start();
    }
    after = readAll(rig.logPath());
    const QList<QByteArray> kept = after.split('\n');
    QCOMPARE(after.count('\n'), 50);
    QVERIFY(kept.first().startsWith("line 2 "));
    // The log ends with a newline, so split() gives 51 parts with an empty one at the end; index
    // 49 is the newest line.
    QCOMPARE(kept.at(49), QByteArray("[2026-01-02T03:04:05.000] DOWNLOAD_FAILED: x"));
}

void AiServiceTest::modelCacheAndCopyOver_data()
{
    QTest::addColumn<qint64>("inModelFolder");  // -1: none
    QTest::addColumn<qint64>("inDocuments");    // -1: none
    QTest::addColumn<bool>("cached");
    QTest::addColumn<qint64>("sizeAfter");      // of the model folder's file; -1: none

    // The limit is 1048576 bytes, and the two checks treat it differently: the copy takes a file
    // of that size or more, while a cached model must be larger. So 1048576 is copied yet reported
    // as not cached, 1048575 is left alone, and 1048577 passes both.
    QTest::newRow("nothing anywhere") << -1LL << -1LL << false << -1LL;
    QTest::newRow("exactly the limit in documents is copied but not counted") << -1LL << 1048576LL << false << 1048576LL;
    QTest::newRow("just under the limit in documents is not copied") << -1LL << 1048575LL << false << -1LL;
    QTest::newRow("larger file in documents is copied and counted") << -1LL << 1048577LL << true << 1048577LL;
    // Presence decides here, not size: 10 bytes in the model folder block the copy of 2000000 from
    // documents, and the answer is false because those 10 bytes are too few.
    QTest::newRow("a small file in the model folder stops the copy-over") << 10LL << 2000000LL << false << 10LL;
    QTest::newRow("a large file in the model folder counts") << 1048577LL << -1LL << true << 1048577LL;
}

void AiServiceTest::modelCacheAndCopyOver()
{
    QFETCH(qint64, inModelFolder);
    QFETCH(qint64, inDocuments);
    QFETCH(bool, cached);
    QFETCH(qint64, sizeAfter);
    QTemporaryDir root;
    const QString models = root.filePath("app"), documents = root.filePath("docs");
    QDir().mkpath(documents);
    // The folder stays absent when the row puts no file in it, so the rows that copy also need
    // hasModelCached() to create it.
    if (inModelFolder >= 0) {
        QDir().mkpath(models);
        QVERIFY(writeBytes(QDir(models).filePath(modelFileName()), QByteArray(inModelFolder, 'm')));
    }
    if (inDocuments >= 0)
        QVERIFY(writeBytes(QDir(documents).filePath(modelFileName()), QByteArray(inDocuments, 'd')));

    QCOMPARE(await(AiService::hasModelCached(models, documents)), cached);
    // Built after the call, because QFileInfo keeps what it has read and could otherwise report
    // the state before the copy.
    const QFileInfo model(QDir(models).filePath(modelFileName()));
    QCOMPARE(model.exists() ? model.size() : -1, sizeAfter);
    QVERIFY(!QFile::exists(model.filePath() + ".download"));
    if (inDocuments >= 0)
        QVERIFY(QFile::exists(QDir(documents).filePath(modelFileName()))); // the original stays
}

void AiServiceTest::guardInferenceSwitchesModelUseOffOnFailure_data()
{
    QTest::addColumn<int>("replyAfterSeconds");
    QTest::addColumn<QString>("replyError");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("halts");

    // The test's limit is 20 s, so the replies after 1 s come in time and the one after 30 s does
    // not. The time-out has to halt the runtime, since its reply is still being made; a chat that
    // failed has already ended.
    QTest::newRow("answer within the limit") << 1 << "" << "" << 0;
    QTest::newRow("runtime failure switches off") << 1 << "chat failed" << "chat failed" << 0;
    QTest::newRow("time-out switches off and stops the runtime") << 30 << "" << "AI inference timed out after 20 s." << 1;
}

void AiServiceTest::guardInferenceSwitchesModelUseOffOnFailure()
{
    QFETCH(int, replyAfterSeconds);
    QFETCH(QString, replyError);
    QFETCH(QString, failure);
    QFETCH(int, halts);
    Rig rig;
    rig.makeReady();
    rig.runtime->responder = [&](const QString &, const ChatOptions &) {
        ScriptedModelRuntime::Reply r{QStringLiteral("{\"action\":\"redact\"}"), std::chrono::seconds(replyAfterSeconds), {}};
        if (!replyError.isEmpty())
            r.error.emplace(replyError);
        return r;
    };
    QSignalSpy spy(rig.service.get(), &AiService::changed);
    auto runtime = rig.runtime;
    auto state = std::make_shared<Started>();
    auto task = track(rig.service->guardInference([runtime] { return askRouter(runtime); }, 20s), state);
    // Stops at the reply or the limit, whichever comes first: 1 s in the first two rows, 20 s in
    // the last. A time-out that fired later than 20 s would leave the task unfinished and fail the
    // next check.
    rig.delay.advance(std::chrono::seconds(qMin(replyAfterSeconds, 20)));
    settle();
    QVERIFY(state->done);
    QCOMPARE(errorText(state->error), failure);
    QCOMPARE(rig.service->inferenceDisabled(), !failure.isEmpty());
    // A failed call takes readiness away while the engine status stays ready, so code that wants
    // to use the model must ask isReady(), not the status. The switch is announced by a single
    // changed signal.
    QCOMPARE(rig.service->isReady(), failure.isEmpty());
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);
    QCOMPARE(spy.count(), failure.isEmpty() ? 0 : 1);
    QCOMPARE(rig.runtime->halts, halts);

    if (!failure.isEmpty()) {
        // Off for the rest of the process: name extraction asks nothing.
        const auto chats = rig.runtime->chats.size();
        // Extraction gives an empty list rather than an error once model use is off, and the
        // unchanged chat count shows that the runtime was not asked.
        QCOMPARE(await(rig.service->extractNames(QStringLiteral("John Smith"))), QStringList());
        QCOMPARE(rig.runtime->chats.size(), chats);
    }
}

void AiServiceTest::guardInferenceRefusesWhileNotReady()
{
    Rig rig;
    // Ten seconds of fetching hold the engine in loading. The guard must then fail before it calls
    // the operation and, unlike after a failed or late answer, must leave model use switched on.
    rig.source->after = 10s;
    auto start = track(rig.service->initEngine(), std::make_shared<Started>());
    settle();
    QCOMPARE(rig.service->engineStatus(), EngineStatus::loading);
    bool ran = false;
    auto runtime = rig.runtime;
    auto state = std::make_shared<Started>();
    auto task = track(rig.service->guardInference([&ran, runtime] { ran = true; return askRouter(runtime); }, 20s), state);
    settle();
    QVERIFY(state->done);
    QCOMPARE(errorText(state->error), QStringLiteral("AI model not loaded."));
    QVERIFY(!ran);
    QVERIFY(!rig.service->inferenceDisabled());
    rig.delay.advance(10s);
    settle();
}

void AiServiceTest::routerThenNamesRebuildsTheModel()
{
    Rig rig;
    // Two seconds for each build make a rebuild visible in virtual time. The router's 256 model
    // takes the place of the 2048 one from the start, so name extraction has to build 2048 again,
    // which gives three builds.
    rig.runtime->buildTime = 2s;
    auto start = track(rig.service->initEngine(), std::make_shared<Started>());
    rig.delay.advance(2s);
    settle();
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);

    auto runtime = rig.runtime;
    auto routed = std::make_shared<Started>();
    auto router = track(rig.service->guardInference([runtime] { return askRouter(runtime); }, 20s), routed);
    rig.delay.advance(2s);
    settle();
    QVERIFY(routed->done);
    QCOMPARE(errorText(routed->error), QString());

    auto named = std::make_shared<Started>();
    auto names = track(rig.service->extractNames(QStringLiteral("Jane Doe")), named);
    settle();
    QVERIFY(!named->done); // waits for the 2048 model to be built again
    rig.delay.advance(2s);
    settle();
    QVERIFY(named->done);
    QCOMPARE(rig.runtime->builds, (std::vector<int>{2048, 256, 2048}));
    QCOMPARE(rig.runtime->chats.back().maxTokens, 2048);
}

void AiServiceTest::globalServiceIsOneInstanceOwnedByTheApplication()
{
    AiService substitute;
    setGlobalAiService(&substitute);
    QCOMPARE(&globalAiService(), &substitute);
    // The substitute lives on this stack, so it must be unregistered before the test returns. From
    // here on the global call gives an instance whose parent is the application, which deletes it
    // at its own end.
    setGlobalAiService(nullptr);

    AiService &first = globalAiService();
    QCOMPARE(&globalAiService(), &first);
    QCOMPARE(first.parent(), QCoreApplication::instance());
}
