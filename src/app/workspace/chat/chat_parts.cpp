/*
 * Connects the chat's interfaces to the detection bridge and the model service, and chatPartsFor
 * gathers them for one controller. Bridge and service are held through QPointer, so each call
 * first checks whether its target still exists. The model chat itself runs in a free coroutine
 * that takes its arguments by value and does not touch the AiChatModel that started it.
 */
#include "workspace/chat/chat_parts.h"

#include "detection/copilot_bridge.h"
#include "detection/intent_parser.h"
#include "detection/reply_texts.h"
#include "services/ai/ai_service.h"

namespace quendral {

namespace {

// The arguments are values because they must live in the coroutine's own frame across each wait.
// The runtime is a bare pointer and has to outlive the chat.
QCoro::Task<QString> chatOnce(ModelRuntime *runtime, int tokenLimit, ChatOptions options, QString message)
{
    QCoro::Task<std::shared_ptr<RuntimeModel>> build = runtime->activeModel(tokenLimit);
    const std::shared_ptr<RuntimeModel> model = co_await std::move(build);
    // Model and chat are held here until the reply has arrived.
    const std::shared_ptr<RuntimeChat> chat = model->openChat(options);
    chat->addUserMessage(message);
    QCoro::Task<QString> reply = chat->reply();
    QString text = co_await std::move(reply);
    co_return text;
}

// Wraps a ready message as a task, so that a caller can await it like a real run.
QCoro::Task<IntentResult> immediateReply(QString message)
{
    co_return IntentResult{message, std::nullopt, {}};
}

} // namespace

BridgeChatEngine::BridgeChatEngine(CopilotBridge &bridge) : m_bridge(&bridge) {}

bool BridgeChatEngine::hasActiveDocument() const
{
    return m_bridge && m_bridge->hasActiveDocument();
}

QCoro::Task<IntentResult> BridgeChatEngine::executeIntent(RedactionIntent intent, ProgressCallback onProgress)
{
    // Not a coroutine of this object past this point: the sheet holding it may close while
    // the engine runs.
    if (!m_bridge) {
        return immediateReply(reply_text::noDocument);
    }
    return m_bridge->executeIntent(std::move(intent), std::move(onProgress));
}

AiChatModel::AiChatModel(AiService &service) : m_service(&service) {}

EngineStatus AiChatModel::engineStatus() const
{
    // A service that is gone reads as unloaded, not as a failure.
    return m_service ? m_service->engineStatus() : EngineStatus::unloaded;
}

bool AiChatModel::isReady() const
{
    return m_service && m_service->isReady();
}

QCoro::Task<std::optional<QString>> AiChatModel::guardedChat(int tokenLimit, ChatOptions options, QString message,
                                                             std::chrono::milliseconds timeout)
{
    const QPointer<AiService> service = m_service;
    // Being in a coroutine, the exception reaches the caller when it awaits the task.
    if (!service)
        throw AiStateError(QStringLiteral("AI model not loaded."));
    ModelRuntime *runtime = &service->runtime();
    // A plain lambda around a coroutine of its own: the guard drops the lambda on a time-out
    // while the chat may still be running.
    auto operation = [runtime, tokenLimit, options, message]() {
        // The captures are copied into chatOnce's frame, so the running chat needs nothing from
        // the lambda any more.
        return chatOnce(runtime, tokenLimit, options, message);
    };
    QCoro::Task<QString> guarded = service->guardInference(operation, timeout);
    QString text = co_await std::move(guarded);
    // This runtime answers only in text.
    co_return std::optional<QString>(std::move(text));
}

QCoro::Task<std::optional<RedactionIntent>> NoChatIntentRouter::parseWithLlm(QString)
{
    co_return std::nullopt;
}

std::shared_ptr<ChatIntentRouter> makeApplicationChatRouter(AiService &)
{
    return std::make_shared<NoChatIntentRouter>();
}

CopilotChatController::Parts chatPartsFor(AiService &service, CopilotBridge &bridge,
                                          const ChatIntentRouterFactory &routerFactory, Haptics *haptics)
{
    CopilotChatController::Parts parts;
    parts.engine = std::make_shared<BridgeChatEngine>(bridge);
    parts.parser = parseRedactionIntent;
    // An empty factory is allowed and means the application's own router.
    parts.router = routerFactory ? routerFactory(service) : makeApplicationChatRouter(service);
    parts.model = std::make_shared<AiChatModel>(service);
    parts.haptics = haptics;
    return parts;
}

} // namespace quendral
