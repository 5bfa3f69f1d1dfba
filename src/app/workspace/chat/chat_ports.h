#pragma once

#include "detection/redaction_intent.h"
#include "services/ai/engine_status.h"
#include "services/ai/model_runtime.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quendral {

// What the chat needs of the detection engine. The real one is BridgeChatEngine.
class ChatEngine {
public:
    using ProgressCallback = std::function<void(int step, int total, const QString &text)>;

    virtual ~ChatEngine() = default;
    virtual bool hasActiveDocument() const = 0;
    // Runs one command; the reply text is the result's message. May fail.
    virtual QCoro::Task<IntentResult> executeIntent(RedactionIntent intent, ProgressCallback onProgress) = 0;
};

// The rule parser (parseRedactionIntent in the application).
using ChatIntentParser = std::function<std::optional<RedactionIntent>(const QString &line)>;

// The command router by the language model: the command a line holds, or none when it holds
// none, the model is not ready, the router timed out or its reply was unreadable.
class ChatIntentRouter {
public:
    virtual ~ChatIntentRouter() = default;
    virtual QCoro::Task<std::optional<RedactionIntent>> parseWithLlm(QString line) = 0;
};

// What the chat needs of the language-model service. The real one is AiChatModel.
class ChatModel {
public:
    virtual ~ChatModel() = default;
    virtual EngineStatus engineStatus() const = 0;
    // Status ready, a model loaded and inference not switched off.
    virtual bool isReady() const = 0;
    // One chat of one user message on the active model of `tokenLimit`, run through the
    // service's guard with `timeout`. None when the runtime gave a reply that is not text.
    // Fails on a time-out or a runtime failure (the guard has then switched inference off).
    virtual QCoro::Task<std::optional<QString>> guardedChat(int tokenLimit, ChatOptions options, QString message,
                                                           std::chrono::milliseconds timeout) = 0;
};

} // namespace quendral
