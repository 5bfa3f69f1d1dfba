/*
 * Sends one free-text request through the router on a tiny generated model in the real runtime
 * process, and checks which context limits are used on the way. A recording wrapper stands between
 * AiService and ProcessRuntime, passes the calls on and notes the limits requested, the token
 * counts returned and the limits chats opened on. The test compares these lists, since the model's
 * answer itself means nothing.
 */
#include "tst_real_router.h"

#include "../services/ai/tiny_gguf.h"
#include "await.h"
#include "detection/copilot_intent_service.h"
#include "services/ai/ai_service.h"
#include "services/ai/process_runtime.h"

#include <QTest>

#include <vector>

using namespace quendral;

namespace {

class TinyModelFile final : public ModelFileSource {
public:
    explicit TinyModelFile(QString path) : m_path(std::move(path)) {}
    QCoro::Task<QString> obtainModelFile(ProgressCallback) override { co_return m_path; }

private:
    QString m_path;
};

// The real runtime, with a record of the limits asked for, the counts given and the limits
// chats ran on.
class RecordingRuntime final : public ModelRuntime {
public:
    explicit RecordingRuntime(std::shared_ptr<ProcessRuntime> inner) : m_inner(std::move(inner)) {}

    // An entry goes into asked when a model is requested, into counts when a count has finished,
    // and into chats when a chat opens. Call order is kept, and the test relies on it.
    std::vector<int> asked;
    std::vector<int> counts;
    std::vector<int> chats;

    void init() override { m_inner->init(); }
    void installModel(const QString &path) override { m_inner->installModel(path); }
    void halt() override { m_inner->halt(); }
    int activeLimit() const override { return m_inner->activeLimit(); }
    QCoro::Task<std::shared_ptr<RuntimeModel>> activeModel(int maxTokens) override
    {
        asked.push_back(maxTokens);
        QCoro::Task<std::shared_ptr<RuntimeModel>> building = m_inner->activeModel(maxTokens);
        std::shared_ptr<RuntimeModel> model = co_await std::move(building);
        // The model is wrapped on each request, so that its counts and chats reach the lists too.
        // The wrapper holds a plain pointer to this runtime, which must therefore outlive it.
        co_return std::make_shared<Model>(std::move(model), this);
    }

private:
    class Model final : public RuntimeModel {
    public:
        Model(std::shared_ptr<RuntimeModel> inner, RecordingRuntime *owner) : m_inner(std::move(inner)), m_owner(owner) {}
        int maxTokens() const override { return m_inner->maxTokens(); }
        std::shared_ptr<RuntimeChat> openChat(const ChatOptions &options) override
        {
            m_owner->chats.push_back(m_inner->maxTokens());
            return m_inner->openChat(options);
        }
        QCoro::Task<int> countTokens(QString systemInstruction, QString message) override
        {
            // The owner is copied out before the wait, so the coroutine reads no member of this
            // object once it resumes, even if the model has been released meanwhile.
            RecordingRuntime *owner = m_owner;
            QCoro::Task<int> counting = m_inner->countTokens(systemInstruction, message);
            const int tokens = co_await std::move(counting);
            owner->counts.push_back(tokens);
            co_return tokens;
        }

    private:
        std::shared_ptr<RuntimeModel> m_inner;
        RecordingRuntime *m_owner;
    };

    std::shared_ptr<ProcessRuntime> m_inner;
};

} // namespace

void RealRouterTest::initTestCase()
{
    if (test::modelRuntimeMissing())
        return; // each test says so in init()
    qputenv("QUENDRAL_LLM_THREADS", "1");
    m_model = QDir(m_dir.path()).filePath(QStringLiteral("tiny.gguf"));
    QVERIFY(test::writeTinyGguf(m_model));
}

void RealRouterTest::init()
{
    QUENDRAL_REQUIRE_MODEL_RUNTIME();
}

void RealRouterTest::routesOnTheFittedContextAndLeavesModelUseOn()
{
    auto process = std::make_shared<ProcessRuntime>(test::modelRuntimeNode(), test::modelRuntimeScript());
    auto runtime = std::make_shared<RecordingRuntime>(process);
    AiService::Dependencies deps;
    deps.runtime = runtime;
    deps.modelSource = std::make_shared<TinyModelFile>(m_model);
    deps.modelDirectory = m_dir.path();
    deps.isArm64Host = [] { return false; };
    AiService service(std::move(deps));
    service.initRuntime();
    test::await(service.initEngine());
    QCOMPARE(service.engineStatus(), EngineStatus::ready);

    // Another user's smaller context is held: the router counts on it, then switches.
    (void)test::await(runtime->activeModel(256));
    CopilotIntentService router(service);
    const std::optional<RedactionIntent> intent =
        test::await(router.parseWithLlm(QStringLiteral("please get rid of Maria's phone number")));
    Q_UNUSED(intent); // a random model answers nonsense: an intent or none, never a failure
    QCOMPARE(runtime->counts.size(), std::size_t(1));
    const std::optional<int> fitted = CopilotIntentService::_contextLimitFor(runtime->counts.back());
    QVERIFY2(fitted, "the tiny model's prompt must fit the load limit");
    // 2048 comes from starting the engine and the first 256 from the request above. The second 256
    // is the router counting on the context already held, and the last is its switch to the limit
    // that fits that count. The single chat ran on the fitted limit, so the 256 context served for
    // counting alone.
    QCOMPARE(runtime->asked, (std::vector<int>{2048, 256, 256, *fitted}));
    QCOMPARE(runtime->chats, std::vector<int>{*fitted});
    QVERIFY(!service.inferenceDisabled());
    QVERIFY(service.isReady());

    (void)test::await(service.extractNames(QStringLiteral("John Smith met Jane Doe.")));
    // Name extraction asks for 2048 again: the limit the router picked does not stay in force for
    // later work.
    QCOMPARE(runtime->asked.back(), 2048);
    QVERIFY(runtime->chats.size() > 1);
    QCOMPARE(runtime->chats.back(), 2048);
    QVERIFY(!service.inferenceDisabled());
}
