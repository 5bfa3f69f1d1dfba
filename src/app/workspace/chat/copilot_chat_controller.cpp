/*
 * Takes one line from the chat input and turns it into a user message, a loading message and
 * finally one assistant message. _sendMessage tries the rule parser, then the router, then
 * _getResponse, which picks a fixed answer by keywords and asks the model only when nothing but
 * the greeting is left. Both command routes go through runIntent, and an answered send ends in
 * finishWith. Because the controller can be destroyed during a co_await, the coroutines copy what
 * they need into locals beforehand and test a QPointer before they touch members again.
 */
#include "workspace/chat/copilot_chat_controller.h"

#include "detection/ecma_text.h"
#include "detection/intent_parser.h"
#include "base/clock.h"
#include "services/ecma_regex.h"
#include "services/entity_kinds.h"
#include "services/log_categories.h"
#include "workspace/canvas/haptics.h"
#include "workspace/chat/copilot_chat_texts.h"

#include <QPointer>

#include <exception>
#include <initializer_list>

namespace quendral {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace

CopilotChatController::CopilotChatController(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    if (!m_parts.parser)
        m_parts.parser = parseRedactionIntent;
}

CopilotChatController::~CopilotChatController() = default;

void CopilotChatController::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    emit inputTextChanged(m_inputText);
}

void CopilotChatController::update()
{
    emit changed();
}

// Opens the answering phase: from here until finishWith the last message is the loading one and
// isSending is true. Progress updates and finishWith both rely on it being last.
void CopilotChatController::appendLoading()
{
    m_messages.append(ChatMessage::loading());
    m_isSending = true;
    update();
}

void CopilotChatController::finishWith(const ChatMessage &message)
{
    if (!m_messages.isEmpty() && m_messages.last().isLoading)
        m_messages.removeLast();
    m_messages.append(message);
    m_isSending = false;
    update();
}

QCoro::Task<> CopilotChatController::_sendMessage(QString text)
{
    const QString line = ecmaTrimmed(text);
    if (line.isEmpty())
        co_return;
    if (m_parts.haptics)
        m_parts.haptics->lightImpact();
    setInputText(QString());
    m_messages.append(ChatMessage::user(line));
    update();

    if (std::optional<RedactionIntent> intent = m_parts.parser(line)) {
        QCoro::Task<> run = runIntent(std::move(*intent));
        co_await std::move(run);
        co_return;
    }

    const QPointer<CopilotChatController> self(this);
    const bool routed = m_parts.engine && m_parts.engine->hasActiveDocument() && !_looksLikeQuestion(line);
    if (routed) {
        appendLoading();
        // Held here, not read through this object: the sheet may close during the waits.
        const std::shared_ptr<ChatModel> model = m_parts.model;
        const std::shared_ptr<ChatIntentRouter> router = m_parts.router;
        Delay *delay = m_parts.delay ? m_parts.delay : &Delay::system();
        // Waits at most 30 x 500 ms = 15 s, and only while the model reports loading; a null model
        // or another status ends the loop at once. The router is then asked whatever the status
        // is.
        for (int i = 0; i < kModelLoadPolls && model && model->engineStatus() == EngineStatus::loading; ++i) {
            QCoro::Task<> wait = delay->wait(kModelLoadPoll);
            co_await std::move(wait);
            if (!self)
                co_return;
        }
        std::optional<RedactionIntent> routedIntent;
        if (router) {
            try {
                QCoro::Task<std::optional<RedactionIntent>> ask = router->parseWithLlm(line);
                routedIntent = co_await std::move(ask);
            } catch (...) {
                // The router never fails by contract; a broken one counts as "no command".
                routedIntent.reset();
            }
        }
        if (!self)
            co_return;
        if (routedIntent) {
            QCoro::Task<> run = runIntent(std::move(*routedIntent));
            co_await std::move(run);
            co_return;
        }
        // The loading message stays for the answer, so the dots never go away in between.
    } else {
        appendLoading();
    }

    QString answer;
    try {
        QCoro::Task<QString> respond = _getResponse(line);
        answer = co_await std::move(respond);
    } catch (...) {
        answer = chat_text::failedReply;
    }
    if (!self)
        co_return;
    finishWith(ChatMessage::assistant(answer));
}

// Shared by both command routes. The engine is held in a local shared_ptr, so it stays alive until
// the run completes even if the controller goes first. A missing engine and a thrown exception
// both become failedReply.
QCoro::Task<> CopilotChatController::runIntent(RedactionIntent intent)
{
    const QPointer<CopilotChatController> self(this);
    if (m_messages.isEmpty() || !m_messages.last().isLoading)
        appendLoading();
    const std::shared_ptr<ChatEngine> engine = m_parts.engine;
    // Captures the QPointer instead of this, since the engine may report after the controller is
    // gone. Progress that comes once finishWith has replaced the loading message is dropped, so it
    // can't overwrite an answer.
    ChatEngine::ProgressCallback onProgress = [self](int, int, const QString &progress) {
        if (!self || self->m_messages.isEmpty() || !self->m_messages.last().isLoading)
            return;
        self->m_messages.last() = ChatMessage::loading(progress);
        self->update();
    };

    QString reply;
    if (!engine) {
        reply = chat_text::failedReply;
    } else {
        try {
            QCoro::Task<IntentResult> run = engine->executeIntent(std::move(intent), std::move(onProgress));
            IntentResult result = co_await std::move(run);
            reply = result.message;
        } catch (...) {
            reply = chat_text::failedReply;
        }
    }
    if (!self)
        co_return;
    finishWith(ChatMessage::assistant(reply));
}

QCoro::Task<QString> CopilotChatController::_getResponse(QString line)
{
    const QString fallback = _fallbackResponse(line);
    // Any fixed answer but the greeting is final. The greeting is known by its opening words, so
    // the last entry of fixedAnswers() must keep starting with greetingStart, or the model is
    // never asked.
    if (!fallback.startsWith(chat_text::greetingStart))
        co_return fallback;
    const std::shared_ptr<ChatModel> model = m_parts.model;
    if (!model || !model->isReady())
        co_return fallback;

    std::optional<QString> reply;
    std::exception_ptr failure;
    try {
        const ChatOptions options = answerOptions();
        QCoro::Task<std::optional<QString>> chat =
            model->guardedChat(kAnswerTokenLimit, options, line, kAnswerTimeout);
        reply = co_await std::move(chat);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(lcWorkspace).noquote() << QStringLiteral("Copilot inference error: ") + failureText(failure);
        co_return fallback;
    }
    QString text = reply ? *reply : chat_text::nonTextReply;
    // A reply may hold the two characters backslash and n written out; each such pair becomes one
    // real line break. Trimming follows, so breaks created at the ends go too.
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    co_return ecmaTrimmed(text);
}

ChatOptions CopilotChatController::answerOptions()
{
    ChatOptions options;
    options.maxOutputTokens = 512;
    options.topK = 5;
    options.temperature = 0.4;
    options.seed = std::nullopt;
    options.systemInstruction = _copilotInstruction();
    return options;
}

// The command patterns are tested before the signs of a question, so a politely phrased request
// still reaches the router: "Can you redact Jane Doe?" matches the strong verb and returns false,
// while "Is this private?" matches no verb and returns true at the question mark.
bool CopilotChatController::_looksLikeQuestion(const QString &text)
{
    const QString line = ecmaTrimmed(text);
    if (_strongRedactVerb().match(line).hasMatch())
        return false;
    if (_weakVerbWithTarget().match(line).hasMatch())
        return false;
    if (_weakVerbWithName().match(line).hasMatch())
        return false;
    if (line.endsWith(u'?'))
        return true;
    return _questionStart().match(line).hasMatch();
}

// The first match wins, so the order of the tests is part of the result. "What file types are
// supported?" holds both "file" and "types" and gets answers[6], not answers[7]. Indexes count
// from 0, the numbers in the comments of fixedAnswers() from 1.
QString CopilotChatController::_fallbackResponse(const QString &text)
{
    const QStringList &answers = chat_text::fixedAnswers();
    const QString lower = text.toLower();
    const bool conditional = containsAny(lower, {"but", "except", "leave", "visible", "only", "unless", "without",
                                                 "excluding", "instead", "rather", "skip", "keep"});
    // A limiting word alone isn't enough; the line must also start with a command verb. "Redact
    // all names but keep Jane Doe" gets answers[0], "Which names stay visible?" does not.
    if (conditional && _conditionalCommandStart().match(ecmaTrimmed(text)).hasMatch())
        return answers[0];
    const bool how = lower.contains(QLatin1String("how"));
    if (how && containsAny(lower, {"redact", "remove", "black out", "hide"}))
        return answers[1];
    if (how && containsAny(lower, {"use", "start", "begin", "work"}))
        return answers[2];
    if (lower.contains(QLatin1String("name")) && containsAny(lower, {"how", "redact", "remove", "specific"}))
        return answers[3];
    if (containsAny(lower, {"hipaa", "hippa", "complian"}))
        return answers[4];
    if (lower.contains(QLatin1String("gdpr")))
        return answers[5];
    // Asked before the file-type words: "Does it upload my files?" is a privacy question.
    if (containsAny(lower, {"upload", "cloud", "server", "internet"}))
        return answers[8];
    if (containsAny(lower, {"format", "file", "support", "pdf", "jpg", "png"}))
        return answers[6];
    if (containsAny(lower, {"pii", "detect", "types", "what can"}))
        return answers[7];
    if (containsAny(lower, {"data", "protect", "privacy", "secure", "safe"}))
        return answers[8];
    if (lower.contains(QLatin1String("fax")))
        return answers[9];
    // With "export" or "recover" in the line this topic is passed over: "Can someone undo the
    // export?" goes on to answers[11].
    if (containsAny(lower, {"reveal", "undo", "unredact"}) && !containsAny(lower, {"export", "recover"}))
        return answers[10];
    if (containsAny(lower, {"export", "save", "share", "recover"}))
        return answers[11];
    if (containsAny(lower, {"draw", "manual"}))
        return answers[12];
    if (containsAny(lower, {"scan", "ocr"}))
        return answers[13];
    return answers[14];
}

const QString &CopilotChatController::_copilotInstruction()
{
    return chat_text::copilotInstruction();
}

const QRegularExpression &CopilotChatController::_strongRedactVerb()
{
    static const QRegularExpression pattern =
        ecmaRegex(QStringLiteral(R"(\b(?:redact|black\s*out)\b)"), EcmaFlag::caseInsensitive);
    return pattern;
}

const QRegularExpression &CopilotChatController::_weakVerbWithTarget()
{
    // The closing \b belongs to the category words only: after a closing quote it would ask
    // for a letter, so a quoted text would never count.
    static const QRegularExpression pattern = [] {
        // Built once, on the first call. The words join the alternation unescaped, so each is read
        // as regex text. Up to three other words may stand between verb and target, so "mask all
        // the pii" matches.
        QStringList categoryWords;
        for (const EntityKind *kind : entityKindsBy(&EntityKindPlaces::chat))
            categoryWords.append(kind->chatWords);
        categoryWords.append(QStringLiteral("pii"));
        return ecmaRegex(QStringLiteral(R"(\b(?:hide|mask|remove|censor|scrub|block)\b(?:\s+\w+){0,3}\s+(?:(?:)")
                             + categoryWords.join(u'|') + QStringLiteral(R"()\b|"[^"]+"))"),
                         EcmaFlag::caseInsensitive);
    }();
    return pattern;
}

const QRegularExpression &CopilotChatController::_weakVerbWithName()
{
    // The one verb pattern without caseInsensitive, because two capitalised words are what marks a
    // name: "can you hide Jane Doe?" matches, "can you hide jane doe?" doesn't.
    static const QRegularExpression pattern =
        ecmaRegex(QStringLiteral(R"(\b(?:hide|mask|remove|censor|scrub|block)\b(?:\s+\w+){0,3}\s+[A-Z][a-z]+\s+[A-Z][a-z]+)"));
    return pattern;
}

// Anchored at the start, so the line has to be trimmed first; the closing \b keeps "Island" from
// counting as "is".
const QRegularExpression &CopilotChatController::_questionStart()
{
    static const QRegularExpression pattern = ecmaRegex(
        QStringLiteral(R"(^(?:what|who|why|how|when|where|which|is|are|can|do|does|did|will|would|should|could|has|have|tell\s+me|explain|describe)\b)"),
        EcmaFlag::caseInsensitive);
    return pattern;
}

// Strong and weak verbs together, but only at the start of the line; a verb further on doesn't
// count.
const QRegularExpression &CopilotChatController::_conditionalCommandStart()
{
    static const QRegularExpression pattern = ecmaRegex(
        QStringLiteral(R"(^(?:redact|black\s*out|hide|mask|remove|censor|scrub|block)\b)"), EcmaFlag::caseInsensitive);
    return pattern;
}

} // namespace quendral
