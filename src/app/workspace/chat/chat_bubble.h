#pragma once

#include "workspace/chat/chat_message.h"

#include <QWidget>

class QLabel;

namespace quendral {

class TypingIndicator;

// One row of the conversation: a user bubble at the right, or the assistant's badge and panel
// at the left (with the typing dots for a loading message). Texts are plain, never links.
class ChatBubble final : public QWidget {
    Q_OBJECT
public:
    ChatBubble(const ChatMessage &message, QWidget *parent = nullptr);

    const ChatMessage &message() const { return m_message; }
    // A loading row takes the next progress text in place, so its dots keep their phase.
    void setLoadingText(const QString &text);
    // The label, or null for a loading row without text.
    QLabel *textLabel() const;
    TypingIndicator *indicator() const { return m_indicator; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ChatMessage m_message;
    QLabel *m_text = nullptr;
    TypingIndicator *m_indicator = nullptr;
};

} // namespace quendral
