#pragma once

#include "detection/redaction_intent.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <optional>

namespace quendral {

class AiService;

// The router's system instruction: 25 lines, no final line feed.
const QString &copilotIntentInstruction();

// Routes a chat command that no grammar rule understood through the language model: the
// model answers with a small JSON command, which becomes a RedactionIntent. Keeps no state;
// every call opens a fresh one-message chat. UI thread only.
class CopilotIntentService {
public:
    static constexpr std::chrono::milliseconds kTimeout{20000};
    static constexpr int kOutputTokens = 128;
    // Contexts come in steps of this size, the smallest being one step.
    static constexpr int kContextStep = 256;
    // The limit the model was loaded with; no context is larger.
    static constexpr int kMaxContext = 2048;

    // The service is process-wide and outlives the chat sheet that creates the router.
    explicit CopilotIntentService(AiService &aiService);

    AiService *aiService() const;

    // The intent the model makes of the message, or none (model not ready, no command in the
    // answer, the message too long for the model, or any failure). Never fails. A failed or
    // timed-out model call switches model use off for the rest of the run.
    QCoro::Task<std::optional<RedactionIntent>> parseWithLlm(QString message) const;

    // The intent in a model answer, or none.
    static std::optional<RedactionIntent> _parseLlmJson(const QString &answer);

    // The context for a chat whose prompt takes `promptTokens`: room for the whole reply, in
    // steps of kContextStep; none when even kMaxContext is too small.
    static std::optional<int> _contextLimitFor(int promptTokens);

    // A JSON value as text: null and missing give "", numbers their shortest form (integers
    // without a fraction), booleans "true"/"false", arrays and objects compact JSON.
    static QString _textOf(const QJsonValue &value);

    static const QRegularExpression &_jsonObjectRegex();
    static const QRegularExpression &_markdownFenceRegex();

private:
    QPointer<AiService> m_aiService;
};

} // namespace quendral
