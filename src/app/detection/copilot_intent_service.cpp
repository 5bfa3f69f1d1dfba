/*
 * Turns a chat message into a redact or reveal intent by having a language model answer with a
 * small JSON command. parseWithLlm hands routeOnce to the service's guard with a time limit;
 * routeOnce sizes the context, runs the chat and returns the raw text, and _parseLlmJson turns
 * that text into an intent. An unready service, a model error, an overlong message or an unusable
 * answer all end in an empty optional, with no exception passed on for them. The service can
 * disappear during a wait, so it is held through a QPointer and checked again before further use.
 */
#include "detection/copilot_intent_service.h"

#include "services/ai/ai_service.h"
#include "services/ai/model_runtime.h"
#include "services/ecma_regex.h"
#include "services/entity_kinds.h"
#include "services/log_categories.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <exception>
#include <memory>

namespace quendral {

namespace {

// What the model's command becomes, by its lower-cased category.
struct CategoryMeaning {
    // The word the intent carries: a label word such as "policy", or the category itself for a
    // kind that has a type.
    QString target;
    // Empty for label entries, since those have no typed command.
    std::optional<QString> type;
    bool label = false;
};

const QHash<QString, CategoryMeaning> &categoryTable()
{
    // The fixed rows go in first, and insert replaces an existing key, so a kind that claims
    // "policy_number" would override the row here. Lookups use a lower-cased category, so a key
    // with capitals would never be found.
    static const QHash<QString, CategoryMeaning> table = [] {
        // Labelled fields that are no kind of their own.
        QHash<QString, CategoryMeaning> meanings{
            {QStringLiteral("policy_number"), {QStringLiteral("policy"), std::nullopt, true}},
            {QStringLiteral("group_number"), {QStringLiteral("group"), std::nullopt, true}},
            {QStringLiteral("reference_number"), {QStringLiteral("reference"), std::nullopt, true}},
        };
        // A kind with a type word is asked for by its typed command, else by its label.
        for (const EntityKind &kind : entityKinds()) {
            // Without this, such kinds would all land on the empty key, each replacing the last.
            if (kind.modelCategory.isEmpty())
                continue;
            meanings.insert(kind.modelCategory, kind.type.isEmpty()
                                                    ? CategoryMeaning{kind.labelWord, std::nullopt, true}
                                                    : CategoryMeaning{kind.modelCategory, kind.type, false});
        }
        return meanings;
    }();
    return table;
}

// The outcome of the guarded model call. A prompt too long for any context never reaches the
// model, and is not a failure of it.
struct RoutedAnswer {
    // Stays false only when the message fits no context, which lets the caller tell that case from
    // an empty reply.
    bool fitted = false;
    QString text;
};

ModelRuntimeError serviceGone()
{
    return ModelRuntimeError(QStringLiteral("The model service is gone."));
}

// One routed message: count it on the model the runtime holds (so counting switches nothing),
// then ask for the context that fits it and chat. The runtime is fetched anew after every wait.
QCoro::Task<RoutedAnswer> routeOnce(QPointer<AiService> service, QString message)
{
    // Service and message are taken by value, so the coroutine owns copies that outlive each
    // suspension.
    if (!service)
        throw serviceGone();
    // Zero or less is taken as no model held; counting then starts on the smallest context, one
    // step.
    const int held = service->runtime().activeLimit();
    QCoro::Task<std::shared_ptr<RuntimeModel>> counting = service->runtime().activeModel(
        held > 0 ? held : CopilotIntentService::kContextStep);
    std::shared_ptr<RuntimeModel> model = co_await std::move(counting);
    // The instruction is counted along with the message, as both take up the context.
    QCoro::Task<int> count = model->countTokens(copilotIntentInstruction(), message);
    const int tokens = co_await std::move(count);
    const std::optional<int> limit = CopilotIntentService::_contextLimitFor(tokens);
    if (!limit) {
        qCDebug(lcDetection).noquote() << QStringLiteral("CopilotIntentService: message too long for the model (%1 tokens), skipping.")
                                              .arg(tokens);
        co_return RoutedAnswer{};
    }
    // A model already at exactly this limit is reused; any other size, larger ones included, is
    // exchanged.
    if (model->maxTokens() != *limit) {
        // The service may have gone during the two waits above.
        if (!service)
            throw serviceGone();
        QCoro::Task<std::shared_ptr<RuntimeModel>> fitting = service->runtime().activeModel(*limit);
        model = co_await std::move(fitting);
    }
    ChatOptions options;
    options.maxOutputTokens = CopilotIntentService::kOutputTokens;
    // Top-k of one with zero temperature takes the likeliest token at each step, so routing does
    // not vary by random sampling.
    options.topK = 1;
    options.temperature = 0.0;
    options.systemInstruction = copilotIntentInstruction();
    std::shared_ptr<RuntimeChat> chat = model->openChat(options);
    chat->addUserMessage(message);
    QCoro::Task<QString> replying = chat->reply();
    QString text = co_await std::move(replying);
    co_return RoutedAnswer{true, std::move(text)};
}

} // namespace

CopilotIntentService::CopilotIntentService(AiService &aiService) : m_aiService(&aiService) {}

AiService *CopilotIntentService::aiService() const { return m_aiService; }

const QRegularExpression &CopilotIntentService::_jsonObjectRegex()
{
    static const QRegularExpression regex = ecmaRegex(QStringLiteral("\\{[^{}]*\\}"));
    return regex;
}

// The "json" tag is optional and the capture is lazy, so it ends at the first closing fence, with
// surrounding whitespace left out.
const QRegularExpression &CopilotIntentService::_markdownFenceRegex()
{
    static const QRegularExpression regex = ecmaRegex(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)\\s*```"));
    return regex;
}

// Rounds prompt plus reply room up to a whole number of steps. With a step of 1000 and 100 output
// tokens, say, 950 prompt tokens need 1050 and get 2000. A negative count or a result above
// kMaxContext gives nothing.
std::optional<int> CopilotIntentService::_contextLimitFor(int promptTokens)
{
    // Widened before adding, so a huge count cannot overflow int.
    const qint64 needed = qint64(promptTokens) + kOutputTokens;
    const qint64 steps = std::max<qint64>(1, (needed + kContextStep - 1) / kContextStep);
    const qint64 limit = steps * kContextStep;
    if (promptTokens < 0 || limit > kMaxContext)
        return std::nullopt;
    return int(limit);
}

QCoro::Task<std::optional<RedactionIntent>> CopilotIntentService::parseWithLlm(QString message) const
{
    // Copied before the wait; after it, no member of this object is read.
    const QPointer<AiService> service = m_aiService;
    if (!service || !service->isReady()) {
        qCDebug(lcDetection).noquote() << "CopilotIntentService: LLM not ready, skipping.";
        co_return std::nullopt;
    }
    RoutedAnswer answer;
    try {
        // Captures by value, so the call does not depend on this frame's variables whenever the
        // guard runs it.
        auto call = [service, message] { return routeOnce(service, message); };
        QCoro::Task<RoutedAnswer> guarded = service->guardInference(std::move(call), kTimeout);
        answer = co_await std::move(guarded);
    } catch (const std::exception &e) {
        qCDebug(lcDetection).noquote() << "CopilotIntentService LLM error: " + QString::fromUtf8(e.what());
        co_return std::nullopt;
    } catch (...) {
        qCDebug(lcDetection).noquote() << "CopilotIntentService LLM error: unknown failure";
        co_return std::nullopt;
    }
    if (!answer.fitted || answer.text.isEmpty())
        co_return std::nullopt;
    // Logs the length only, keeping the reply's text out of the log.
    qCDebug(lcDetection).noquote() << QStringLiteral("CopilotIntentService LLM raw: %1 characters").arg(answer.text.size());
    co_return _parseLlmJson(answer.text);
}

// Lets the parser accept a field of the wrong JSON type: true becomes "true", an array its compact
// JSON. Null and a missing key both become an empty string.
QString CopilotIntentService::_textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers below 2^53 in size print as plain integers, so 4155551234 keeps all its
        // digits and 12.5 falls through to the next line. The bound also keeps the cast within
        // qint64.
        if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Order matters: the fence is unwrapped before stray backticks are removed, since the fence
// pattern needs them. Then the first brace pair is cut out, so "Sure: {...}" still parses.
std::optional<RedactionIntent> CopilotIntentService::_parseLlmJson(const QString &answer)
{
    try {
        QString text = answer.trimmed();
        const QRegularExpressionMatch fence = _markdownFenceRegex().match(text);
        if (fence.hasMatch())
            text = fence.captured(1).trimmed();
        text.remove(QLatin1Char('`'));

        const QRegularExpressionMatch object = _jsonObjectRegex().match(text);
        if (!object.hasMatch()) {
            qCDebug(lcDetection).noquote()
                << QStringLiteral("CopilotIntentService: No JSON object found in: (%1 characters)").arg(text.size());
            return std::nullopt;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(object.captured(0).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            const QString why = error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("not a JSON object");
            qCDebug(lcDetection).noquote() << "CopilotIntentService JSON parse error: " + why;
            return std::nullopt;
        }
        const QJsonObject command = document.object();
        const QString action = _textOf(command.value(QLatin1String("action")));
        const QString type = _textOf(command.value(QLatin1String("type")));
        // Either field alone is enough to mean that there is no command.
        if (action == QLatin1String("none") || type == QLatin1String("question"))
            return std::nullopt;
        // Any action but "reveal", even a missing one, counts as redact:
        // {"type":"exact_text","value":"Ann"} redacts "Ann".
        const RedactionAction intentAction =
            action == QLatin1String("reveal") ? RedactionAction::reveal : RedactionAction::redact;

        if (type == QLatin1String("exact_text")) {
            const QString value = _textOf(command.value(QLatin1String("value")));
            if (value.isEmpty())
                return std::nullopt;
            return RedactionIntent(intentAction, value);
        }
        if (type == QLatin1String("pattern")) {
            // An empty category would become an exact-text search for "", which matches at
            // every word boundary: it yields nothing, as an empty value does.
            const QString category = _textOf(command.value(QLatin1String("category"))).toLower();
            if (category.isEmpty())
                return std::nullopt;
            const auto known = categoryTable().constFind(category);
            // A category outside the table is not dropped but becomes a search for the word
            // itself, so "invoice" gives an intent with the text "invoice".
            if (known == categoryTable().constEnd())
                return RedactionIntent(intentAction, category);
            // With the fixed row, "policy_number" gives target "policy", no type and the label
            // flag set.
            return RedactionIntent(intentAction, known->target, known->type, known->label);
        }
        return std::nullopt;
    } catch (const std::exception &e) {
        qCDebug(lcDetection).noquote() << "CopilotIntentService JSON parse error: " + QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcDetection).noquote() << "CopilotIntentService JSON parse error: unknown failure";
    }
    // Both handlers fall through to here, so a throw while parsing also means no intent.
    return std::nullopt;
}

} // namespace quendral
