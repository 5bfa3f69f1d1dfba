#pragma once

#include "workspace/chat/chat_message.h"
#include "workspace/chat/chat_ports.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <memory>

namespace quendral {

class Delay;
class Haptics;

// The conversation of one opening of the assistant sheet and what becomes of each line sent:
// a command the rule parser understands goes to the engine; otherwise, with a document open
// and no question asked, the model's router may find a command in it; anything else gets a
// fixed answer, or the model's own answer where no fixed topic fits. No widgets.
//
// The sheet owns it and discards it when it closes. A send still running then goes on (an
// engine run completes on the pages) but touches nothing of this object any more.
class CopilotChatController : public QObject {
    Q_OBJECT

public:
    struct Parts {
        std::shared_ptr<ChatEngine> engine;
        ChatIntentParser parser; // parseRedactionIntent when empty
        std::shared_ptr<ChatIntentRouter> router;
        std::shared_ptr<ChatModel> model;
        Delay *delay = nullptr;     // the system's when null
        Haptics *haptics = nullptr; // none when null
    };

    static constexpr int kModelLoadPolls = 30;
    static constexpr std::chrono::milliseconds kModelLoadPoll{500};
    static constexpr std::chrono::milliseconds kAnswerTimeout{30000};
    static constexpr int kAnswerTokenLimit = 2048;

    explicit CopilotChatController(Parts parts, QObject *parent = nullptr);
    ~CopilotChatController() override;

    const QList<ChatMessage> &messages() const { return m_messages; }
    bool isSending() const { return m_isSending; }

    // The input field's text; a send clears it.
    const QString &inputText() const { return m_inputText; }
    void setInputText(const QString &text);

    // Runs one line through the pipeline. Does not test isSending: the sheet's controls do.
    QCoro::Task<> _sendMessage(QString text);

    static bool _looksLikeQuestion(const QString &text);
    QCoro::Task<QString> _getResponse(QString line);
    static QString _fallbackResponse(const QString &text);
    // The options of the model's answer: 512 tokens, top-k 5, temperature 0.4, no own seed.
    static ChatOptions answerOptions();

    static const QString &_copilotInstruction();
    static const QRegularExpression &_strongRedactVerb();
    static const QRegularExpression &_weakVerbWithTarget();
    static const QRegularExpression &_weakVerbWithName();
    static const QRegularExpression &_questionStart();
    static const QRegularExpression &_conditionalCommandStart();

signals:
    // After every update of the conversation; the sheet redraws and scrolls to the end.
    void changed();
    void inputTextChanged(const QString &text);

private:
    // Runs an intent from the engine's await on; a loading message is there or gets added.
    QCoro::Task<> runIntent(RedactionIntent intent);
    void appendLoading();
    // Replaces the loading message (the last one) by `message` and ends the send.
    void finishWith(const ChatMessage &message);
    void update();

    Parts m_parts;
    QList<ChatMessage> m_messages;
    bool m_isSending = false;
    QString m_inputText;
};

} // namespace quendral
