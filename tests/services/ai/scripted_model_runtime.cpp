/*
 * Plays a model runtime in memory, with waits on an injected delay in place of real work. A caller
 * gets a model for a token limit, opens a chat on it, adds text and asks for a reply. Models and
 * chats remember the epoch they were made in and count as closed once the runtime's epoch has
 * moved on. Pending work also compares the generation after its wait, which tells a halt from a
 * mere change of model.
 */
#include "scripted_model_runtime.h"

#include "base/clock.h"
#include "base/latch.h"

namespace quendral {

namespace {
const QString kHalted = QStringLiteral("Model runtime was stopped.");
const QString kModelClosed = QStringLiteral("The model was closed.");
const QString kChatEnded = QStringLiteral("The chat was ended.");
} // namespace

// Shared by the caller that builds and those that join it. Either model or error is set before the
// latch opens, and waiters hold their own pointer, since m_build may move on.
struct ScriptedModelRuntime::Build {
    int limit = 0;
    Latch latch;
    std::shared_ptr<RuntimeModel> model;
    std::optional<ModelRuntimeError> error;
};

class ScriptedChat final : public RuntimeChat, public std::enable_shared_from_this<ScriptedChat> {
public:
    ScriptedChat(std::shared_ptr<ScriptedModelRuntime> runtime, int limit, quint64 epoch, ChatOptions options)
        : m_runtime(std::move(runtime)), m_limit(limit), m_epoch(epoch), m_options(std::move(options))
    {
    }

    // Texts run together and a reply does not clear them: "a", a reply, then "b" makes the next
    // message "ab".
    void addUserMessage(const QString &text) override { m_message += text; }
    // Does not wake a waiting reply; that one notices the flag when its delay is over.
    void end() { m_ended = true; }

    QCoro::Task<QString> reply() override
    {
        // Keeps the chat alive while the coroutine is suspended, even if the caller drops it.
        auto self = shared_from_this();
        auto runtime = m_runtime;
        if (m_ended)
            throw ModelRuntimeError(kChatEnded, ModelRuntimeError::Kind::ended);
        if (runtime->m_epoch != m_epoch)
            throw ModelRuntimeError(kModelClosed, ModelRuntimeError::Kind::ended);
        // Recorded before the answer is known, so replies that fail later are listed too, but not
        // those refused above.
        runtime->chats.push_back({m_limit, m_options, m_message});
        ScriptedModelRuntime::Reply answer;
        if (runtime->responder)
            answer = runtime->responder(m_message, m_options);
        else
            answer.text = QStringLiteral("[]");
        const quint64 generation = runtime->m_generation;
        if (answer.after.count() > 0)
            co_await runtime->m_delay.wait(answer.after);
        // Tested before the epoch, because a halt moves both: the other order would report a lost
        // process as an ended chat.
        if (runtime->m_generation != generation)
            throw ModelRuntimeError(kHalted, ModelRuntimeError::Kind::processLost);
        if (self->m_ended || runtime->m_epoch != self->m_epoch)
            throw ModelRuntimeError(kChatEnded, ModelRuntimeError::Kind::ended);
        // A scripted error comes last, so a halt or a closed model during the wait hides it.
        if (answer.error)
            throw *answer.error;
        co_return answer.text;
    }

private:
    std::shared_ptr<ScriptedModelRuntime> m_runtime;
    int m_limit;
    quint64 m_epoch;
    ChatOptions m_options;
    QString m_message;
    bool m_ended = false;
};

class ScriptedModel final : public RuntimeModel {
public:
    // The runtime holds its model, so the model only points back weakly.
    ScriptedModel(std::weak_ptr<ScriptedModelRuntime> runtime, int limit, quint64 epoch)
        : m_runtime(std::move(runtime)), m_limit(limit), m_epoch(epoch)
    {
    }

    int maxTokens() const override { return m_limit; }
    bool isOpen() const
    {
        auto runtime = m_runtime.lock();
        return runtime && runtime->m_epoch == m_epoch;
    }

    void endChat()
    {
        if (auto chat = m_chat.lock())
            chat->end();
    }

    std::shared_ptr<RuntimeChat> openChat(const ChatOptions &options) override
    {
        auto runtime = m_runtime.lock();
        if (!runtime || runtime->m_epoch != m_epoch)
            throw ModelRuntimeError(kModelClosed, ModelRuntimeError::Kind::ended);
        // One chat at a time: opening another ends the previous one, including a reply it is
        // waiting for.
        endChat();
        auto chat = std::make_shared<ScriptedChat>(runtime, m_limit, m_epoch, options);
        m_chat = chat;
        return chat;
    }

    QCoro::Task<int> countTokens(QString systemInstruction, QString message) override
    {
        auto runtime = m_runtime.lock();
        if (!runtime || runtime->m_epoch != m_epoch)
            throw ModelRuntimeError(kModelClosed, ModelRuntimeError::Kind::ended);
        if (runtime->tokenCounter)
            co_return runtime->tokenCounter(systemInstruction, message);
        // Rounds down over both texts together: 10 and 9 characters give 19 / 4 = 4 tokens, and 3
        // characters give 0.
        co_return int((systemInstruction.size() + message.size()) / 4);
    }

private:
    std::weak_ptr<ScriptedModelRuntime> m_runtime;
    int m_limit;
    quint64 m_epoch;
    std::weak_ptr<ScriptedChat> m_chat;
};

ScriptedModelRuntime::ScriptedModelRuntime(Delay &delay) : m_delay(delay) {}

void ScriptedModelRuntime::init() { initialised = true; }

void ScriptedModelRuntime::installModel(const QString &path)
{
    // Throws before the path is recorded, so a failed install does not count as an installed
    // model.
    if (installFailure)
        throw ModelRuntimeError(*installFailure);
    installs << path;
}

int ScriptedModelRuntime::activeLimit() const
{
    // The cast holds because m_model is only ever given a ScriptedModel.
    auto *model = static_cast<ScriptedModel *>(m_model.get());
    return model && model->isOpen() ? model->maxTokens() : 0;
}

QCoro::Task<std::shared_ptr<RuntimeModel>> ScriptedModelRuntime::activeModel(int maxTokens)
{
    auto self = shared_from_this();
    // The same limit returns the held model without a new epoch, so its open chat carries on.
    if (activeLimit() == maxTokens)
        co_return m_model;
    if (m_build && m_build->limit == maxTokens) {
        auto build = m_build;
        co_await build->latch.wait();
        if (build->error)
            throw *build->error;
        co_return build->model;
    }
    // Checked before anything is closed, so this failure leaves a held model usable.
    if (installs.isEmpty())
        throw ModelRuntimeError(QStringLiteral("No model file is installed."));
    if (auto *held = static_cast<ScriptedModel *>(m_model.get()))
        held->endChat();
    // The old model closes before the wait, so it stays closed even if the build then fails.
    m_model.reset();
    ++m_epoch;
    builds.push_back(maxTokens);
    auto build = std::make_shared<Build>();
    build->limit = maxTokens;
    m_build = build;
    const quint64 epoch = m_epoch;
    const quint64 generation = m_generation;
    if (buildTime.count() > 0)
        co_await m_delay.wait(buildTime);
    // Another limit may have started a newer build during the wait; only this build's own entry
    // may be cleared.
    if (self->m_build == build)
        self->m_build.reset();
    if (self->m_generation != generation)
        build->error.emplace(kHalted, ModelRuntimeError::Kind::processLost);
    else if (self->buildFailure)
        build->error.emplace(*self->buildFailure);
    else {
        build->model = std::make_shared<ScriptedModel>(self, maxTokens, epoch);
        // If limit 2048 was asked for while 1024 was building, the epoch has moved from 1 to 2:
        // the first caller still gets its model, already closed, and it must not replace the newer
        // one.
        if (self->m_epoch == epoch)
            self->m_model = build->model;
    }
    // Opened only after the outcome is stored, because the waiters read it as soon as they resume.
    build->latch.open();
    if (build->error)
        throw *build->error;
    co_return build->model;
}

void ScriptedModelRuntime::halt()
{
    ++halts;
    // Makes replies and builds now waiting fail as processLost when their delays end; halt itself
    // does not wait for them.
    ++m_generation;
    if (auto *held = static_cast<ScriptedModel *>(m_model.get()))
        held->endChat();
    m_model.reset();
    ++m_epoch;
}

} // namespace quendral
