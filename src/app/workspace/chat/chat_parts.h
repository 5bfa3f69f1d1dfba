#pragma once

#include "workspace/chat/copilot_chat_controller.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace quendral {

class AiService;
class CopilotBridge;

// The workspace's detection engine as the chat sees it. Holds the engine weakly: a chat that
// outlives its workspace finds no document.
class BridgeChatEngine final : public ChatEngine {
public:
    explicit BridgeChatEngine(CopilotBridge &bridge);
    bool hasActiveDocument() const override;
    QCoro::Task<IntentResult> executeIntent(RedactionIntent intent, ProgressCallback onProgress) override;

private:
    QPointer<CopilotBridge> m_bridge;
};

// The process's model service: one guarded chat on the runtime's active model.
class AiChatModel final : public ChatModel {
public:
    explicit AiChatModel(AiService &service);
    EngineStatus engineStatus() const override;
    bool isReady() const override;
    QCoro::Task<std::optional<QString>> guardedChat(int tokenLimit, ChatOptions options, QString message,
                                                   std::chrono::milliseconds timeout) override;

private:
    QPointer<AiService> m_service;
};

// A router that finds no command in any line.
class NoChatIntentRouter final : public ChatIntentRouter {
public:
    QCoro::Task<std::optional<RedactionIntent>> parseWithLlm(QString line) override;
};

// Makes the router of one sheet, on the process's model service.
using ChatIntentRouterFactory = std::function<std::shared_ptr<ChatIntentRouter>(AiService &service)>;

// The application's router. For now it finds no command, so every line the rules leave goes
// to the answers.
std::shared_ptr<ChatIntentRouter> makeApplicationChatRouter(AiService &service);

// The parts of one sheet's controller on the workspace's engine and the model service.
CopilotChatController::Parts chatPartsFor(AiService &service, CopilotBridge &bridge,
                                          const ChatIntentRouterFactory &routerFactory, Haptics *haptics);

} // namespace quendral
