/*
 * Exercises ProcessRuntime against a real child process that loads a tiny GGUF model written by
 * initTestCase(). Tests that leave the process healthy share one runtime, while those that stop,
 * kill or break it make their own, so the shared one stays usable. Requests follow one path:
 * activeModel() with a token limit, openChat(), addUserMessage(), then reply(). Two tests put an
 * AiService in front of the runtime to see how timeouts and load failures show up there.
 */
#include "tst_process_runtime.h"

#include "ai_fakes.h"
#include "ai_test_helpers.h"
#include "await.h"
#include "services/ai/process_runtime.h"
#include "tiny_gguf.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

namespace {

// A topK of 1 leaves only the likeliest token to pick from, and the zero temperature and fixed
// seed remove the remaining chance, so runs repeat. The token cap keeps a reply from a random
// model short.
ChatOptions shortReply(int tokens = 8)
{
    ChatOptions options;
    options.maxOutputTokens = tokens;
    options.topK = 1;
    options.temperature = 0.0;
    options.seed = 42;
    return options;
}

// The runtime and the message are taken by value because the coroutine outlives the call
// expression: its frame must own them while it is suspended, where references to the caller's
// temporaries would dangle.
QCoro::Task<QString> chatOnce(std::shared_ptr<ModelRuntime> runtime, int limit, QString message, int tokens)
{
    auto model = co_await runtime->activeModel(limit);
    auto chat = model->openChat(shortReply(tokens));
    chat->addUserMessage(message);
    co_return co_await chat->reply();
}

// An exception_ptr can only be inspected by throwing it again, so the pointer must not be null.
// Other exception types end up as failed, which makes a comparison with a more specific kind fail.
ModelRuntimeError::Kind runtimeErrorKind(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ModelRuntimeError &e) {
        return e.kind();
    } catch (...) {
    }
    return ModelRuntimeError::Kind::failed;
}

} // namespace

void ProcessRuntimeTest::initTestCase()
{
    m_script = modelRuntimeScript();
    m_node = modelRuntimeNode();
    // The tiny model runs fastest on one thread, whatever else the machine is doing.
    qputenv("QUENDRAL_LLM_THREADS", "1");
    m_model = m_dir.filePath(QStringLiteral("tiny.gguf"));
    QVERIFY(writeTinyGguf(m_model));
    // The bounds catch a writer that returned true but left out the tensors or wrote far too much.
    QVERIFY(QFileInfo(m_model).size() > 100000 && QFileInfo(m_model).size() < 130000);
    // Created after the thread setting went into the environment, so that a child process started
    // from here can inherit it.
    m_shared = std::make_shared<ProcessRuntime>(m_node, m_script);
    m_shared->installModel(m_model);
}

// Qt Test calls this before each data row. QByteArrayView makes the comparison look at the text of
// the function name; two plain char pointers would be compared by address.
void ProcessRuntimeTest::init()
{
    // What init() says of a missing part needs no runtime.
    if (QTest::currentTestFunction() != QByteArrayView("startSaysWhatIsMissing"))
        QUENDRAL_REQUIRE_MODEL_RUNTIME();
}

void ProcessRuntimeTest::startSaysWhatIsMissing_data()
{
    QTest::addColumn<bool>("packages");
    QTest::addColumn<QByteArray>("verdict"); // what set-up left beside the script; empty: nothing
    QTest::addColumn<QString>("warning");    // empty: none

    QTest::newRow("script without its packages")
        << false << QByteArray()
        << "Model runtime: node and runtime script located, but runtime/llm/node_modules (node-llama-cpp) is "
           "missing; the model cannot be loaded (scripts/setup.sh installs it).";
    // The stored verdict ends in a newline and the expected warning does not, so the text has to
    // be trimmed before it is logged. It also takes the place of the set-up hint in the first row.
    QTest::newRow("script without its packages, after set-up failed")
        << false << QByteArray("npm could not install the packages of runtime/llm (code E404); not tried again\n")
        << "Model runtime: node and runtime script located, but runtime/llm/node_modules (node-llama-cpp) is "
           "missing; the model cannot be loaded. scripts/setup.sh found: npm could not install the packages of "
           "runtime/llm (code E404); not tried again";
    QTest::newRow("script and packages") << true << QByteArray() << "";
}

void ProcessRuntimeTest::startSaysWhatIsMissing()
{
    QFETCH(bool, packages);
    QFETCH(QByteArray, verdict);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("llm_server.mjs"));
    QVERIFY(writeBytes(script, "// the runtime"));
    if (!verdict.isEmpty())
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("unavailable")), verdict));
    // An empty folder is enough for this row: only the presence of the package directory is
    // tested, not its content.
    if (packages)
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("node_modules/node-llama-cpp")));
    // Both expectations must be in place before init() runs. The pattern "." matches any warning
    // that has text, and ignoreMessage() fails the test if the announced warning never comes.
    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    ProcessRuntime runtime(QStringLiteral("/usr/bin/node"), script);
    runtime.init();
}

void ProcessRuntimeTest::loadsAndChats()
{
    auto runtime = m_shared;
    runtime->init();
    auto model = await(runtime->activeModel(2048));
    QCOMPARE(model->maxTokens(), 2048);
    QVERIFY(runtime->isRunning());
    QCOMPARE(await(runtime->activeModel(2048)), model); // same limit: same model
    // The text has 11 characters, which gives the lower bound checked next; a higher count is
    // accepted.
    const int tokens = await(model->countTokens(QString(), QStringLiteral("Hello there")));
    QVERIFY(tokens >= 11); // at least one byte token per character
    auto chat = model->openChat(shortReply());
    chat->addUserMessage(QStringLiteral("Hello"));
    (void)await(chat->reply()); // nonsense text from a random model, but an answer
}

// Moves from a limit of 256 to 2048 tokens and expects the first model and its chat to be unusable
// afterwards.
void ProcessRuntimeTest::anotherLimitRebuildsAndEndsTheOldChat()
{
    auto runtime = m_shared;
    auto small = await(runtime->activeModel(256));
    auto oldChat = small->openChat(shortReply());
    // The message is added while the old chat is still valid, so the failure seen below comes from
    // reply() and not from adding it.
    oldChat->addUserMessage(QStringLiteral("route this"));
    auto large = await(runtime->activeModel(2048));
    QVERIFY(large != small);
    QCOMPARE(large->maxTokens(), 2048);
    try {
        (void)await(oldChat->reply());
        // Reached only if nothing was thrown. The explicit try block is needed because the kind of
        // the error is checked as well as its type.
        QFAIL("the old chat answered");
    } catch (const ModelRuntimeError &e) {
        QCOMPARE(e.kind(), ModelRuntimeError::Kind::ended);
    }
    // No await here: a replaced model has to refuse a new chat at once, in the call itself.
    QVERIFY_THROWS_EXCEPTION(ModelRuntimeError, small->openChat(shortReply()));

    // Opening a chat ends the previous chat of the same model.
    auto first = large->openChat(shortReply());
    first->addUserMessage(QStringLiteral("one"));
    auto second = large->openChat(shortReply());
    second->addUserMessage(QStringLiteral("two"));
    QVERIFY_THROWS_EXCEPTION(ModelRuntimeError, await(first->reply()));
    (void)await(second->reply());
}

// With at least one token per character, 400 characters cannot fit a limit of 256. The error must
// name the overflow, and a short message at the same limit must then be answered by the same
// runtime.
void ProcessRuntimeTest::oversizedMessageGetsTheOverflowCode()
{
    auto runtime = m_shared;
    auto model = await(runtime->activeModel(256));
    auto chat = model->openChat(shortReply());
    chat->addUserMessage(QString(400, u'x'));
    try {
        (void)await(chat->reply());
        QFAIL("an oversized message was answered");
    } catch (const ModelRuntimeError &e) {
        QCOMPARE(e.kind(), ModelRuntimeError::Kind::contextOverflow);
    }
    QVERIFY(!await(chatOnce(runtime, 256, QStringLiteral("short"), 4)).isNull()); // the process lives on
}

void ProcessRuntimeTest::stoppedProcessTimesOutIsKilledAndRestarts()
{
    // A runtime of its own, since this test gets the process killed.
    auto runtime = std::make_shared<ProcessRuntime>(m_node, m_script);
    auto source = std::make_shared<FakeModelSource>(Delay::system());
    source->path = m_model;
    QTemporaryDir dir;
    AiService::Dependencies deps;
    deps.runtime = runtime;
    deps.modelSource = source;
    deps.modelDirectory = dir.path();
    // Fixed answer, so the result does not depend on the machine running the test.
    deps.isArm64Host = [] { return false; };
    AiService service(std::move(deps));
    await(service.initEngine());
    QCOMPARE(service.engineStatus(), EngineStatus::ready);

    const qint64 pid = runtime->processId();
    QVERIFY(pid > 0);
    // SIGSTOP freezes the process without ending it. No exit is reported, so the request can only
    // end through the 500 ms timeout.
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    try {
        (void)await(service.guardInference([runtime] { return chatOnce(runtime, 2048, QStringLiteral("hi"), 4); }, 500ms));
        QFAIL("a stopped process answered");
    } catch (const TimeoutError &) {
    }
    // This flag belongs to the service; the last request of the test bypasses the service and asks
    // the runtime directly.
    QVERIFY(service.inferenceDisabled());
    QVERIFY(!runtime->isRunning());
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child still
    // counts until its parent has collected it, hence the retry.
    QTRY_VERIFY(::kill(pid_t(pid), 0) != 0); // killed, not left hanging

    // The next request starts a new process and loads again.
    QVERIFY(!await(chatOnce(runtime, 2048, QStringLiteral("hi"), 4)).isNull());
    QVERIFY(runtime->processId() != pid);
}

void ProcessRuntimeTest::killedProcessFailsTheChatAndRecovers()
{
    auto runtime = std::make_shared<ProcessRuntime>(m_node, m_script);
    runtime->installModel(m_model);
    auto model = await(runtime->activeModel(2048));
    // Up to 1500 tokens, so that the reply is still being produced when the signal arrives.
    auto chat = model->openChat(shortReply(1500));
    chat->addUserMessage(QStringLiteral("talk for a long time"));
    auto state = std::make_shared<Started>();
    // Starts the reply without waiting for it; its outcome is recorded in state, which leaves the
    // test free to kill the process meanwhile.
    auto task = track(chat->reply(), state);
    QCOMPARE(::kill(pid_t(runtime->processId()), SIGKILL), 0);
    QTRY_VERIFY(state->done);
    // Must come before runtimeErrorKind(), which rethrows the stored error.
    QVERIFY(state->error);
    QCOMPARE(errorText(state->error), QStringLiteral("Model runtime exited unexpectedly."));
    QCOMPARE(runtimeErrorKind(state->error), ModelRuntimeError::Kind::processLost);
    QVERIFY(!await(chatOnce(runtime, 2048, QStringLiteral("again"), 4)).isNull());
}

void ProcessRuntimeTest::notAModelFailsTheLoad()
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("gemma3-1b-it-int4.gguf"));
    // The name ends like a model file but the content is 4096 times the letter j, so the fault
    // shows only when the file is loaded.
    QVERIFY(writeBytes(junk, QByteArray(4096, 'j')));
    auto runtime = std::make_shared<ProcessRuntime>(m_node, m_script);
    auto source = std::make_shared<FakeModelSource>(Delay::system());
    source->path = junk;
    AiService::Dependencies deps;
    deps.runtime = runtime;
    deps.modelSource = source;
    deps.modelDirectory = dir.path();
    deps.isArm64Host = [] { return false; };
    AiService service(std::move(deps));
    await(service.initEngine());
    // initEngine() does not throw on a failed load; the outcome is read from the status and the
    // message.
    QCOMPARE(service.engineStatus(), EngineStatus::error);
    QVERIFY(service.errorMessage()->startsWith(QStringLiteral("Model failed to load: ")));
    // The prefix alone is not enough, a reason has to follow it.
    QVERIFY(service.errorMessage()->size() > QStringLiteral("Model failed to load: ").size());
    QVERIFY(QFile::exists(junk));
}

void ProcessRuntimeTest::brokenProcessesFailWithReadableTexts_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script"); // JavaScript, or empty for the real script
    QTest::addColumn<QString>("message");

    QTest::newRow("program that does not exist") << "/nonexistent/node" << "" << "Model runtime could not be started.";
    // Answers any input with a line that is not JSON, so the failure arises on the first request.
    QTest::newRow("malformed reply line") << "node" << "process.stdin.on('data', () => console.log('not json'));"
                                          << "Model runtime sent a malformed reply.";
    QTest::newRow("process that exits at once") << "node" << "process.exit(3);" << "Model runtime exited unexpectedly.";
}

void ProcessRuntimeTest::brokenProcessesFailWithReadableTexts()
{
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(QString, message);
    // "node" in a row stands for the interpreter found at start-up. Any other program is used as
    // written.
    if (program == QLatin1String("node"))
        program = m_node;
    QTemporaryDir dir;
    QString scriptPath = m_script;
    if (!script.isEmpty()) {
        scriptPath = dir.filePath(QStringLiteral("broken.mjs"));
        QVERIFY(writeBytes(scriptPath, script.toUtf8()));
    }
    auto runtime = std::make_shared<ProcessRuntime>(program, scriptPath);
    // The model file is a good one, which leaves the process as the only source of the failure.
    runtime->installModel(m_model);
    try {
        (void)await(runtime->activeModel(2048));
        QFAIL("a broken process gave a model");
    } catch (const ModelRuntimeError &e) {
        QCOMPARE(e.message(), message);
        // All three rows must give the same kind, whether the process never started, talked
        // nonsense or went away.
        QCOMPARE(e.kind(), ModelRuntimeError::Kind::processLost);
    }
    QVERIFY(!runtime->isRunning());
}
