#pragma once

#include "workspace/chat/chat_parts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quendral {

class ChatBubble;
class CopilotChatController;
class Haptics;

// The assistant sheet: a frameless overlay over the whole window (a dimming barrier and a
// panel of 85 % of the window's height at its bottom) holding the header, the suggestions,
// the conversation and the input bar. It is a child of the window, not a window of its own,
// and it closes by its close icon, by Escape or when the workspace closes the routes above it:
// a click on the barrier or a drag do nothing. It deletes itself when closed, and its
// controller with it; the widget that had the keys before it opened gets them back.
class CopilotChat final : public QWidget {
    Q_OBJECT
public:
    // The application's sheet on the workspace's engine and the process's model service.
    CopilotChat(AiService &aiService, CopilotBridge &bridge, const ChatIntentRouterFactory &routerFactory,
                Haptics *haptics, QWidget *window);
    // A sheet on a given controller (tests).
    CopilotChat(std::unique_ptr<CopilotChatController> controller, Haptics *haptics, QWidget *window);
    ~CopilotChat() override;

    CopilotChatController &controller() const { return *m_controller; }

    QPushButton *redactAllButton() const { return m_redactAll; }
    QList<QPushButton *> chips() const { return m_chips; }
    QLabel *workingLabel() const { return m_working; }
    QGraphicsOpacityEffect *suggestionOpacity() const { return m_opacity; }
    QLabel *emptyState() const { return m_emptyState; }
    QScrollArea *conversation() const { return m_scroll; }
    QList<ChatBubble *> bubbles() const { return m_bubbles; }
    QLineEdit *input() const { return m_input; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *closeButton() const { return m_close; }
    QWidget *panel() const { return m_panel; }
    // How many scroll steps have run (each one animates the list to its end).
    int scrollStepsRun() const { return m_scrollStepsRun; }

    void _scrollToBottom();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildSuggestions();
    QWidget *buildConversation();
    QWidget *buildInputBar();
    void place();
    void render();
    void renderSending(bool sending);
    void renderMessages();
    void send(const QString &text);
    void scrollStep();

    std::unique_ptr<CopilotChatController> m_controller;
    Haptics *m_haptics;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_returnFocus;

    QWidget *m_panel = nullptr;
    QWidget *m_suggestions = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QPushButton *m_redactAll = nullptr;
    QWidget *m_swap = nullptr; // the chips or "Working…"
    QPropertyAnimation *m_swapHeight = nullptr;
    QWidget *m_chipBox = nullptr;
    QList<QPushButton *> m_chips;
    QLabel *m_working = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_emptyState = nullptr;
    QWidget *m_emptyPage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QList<ChatBubble *> m_bubbles;
    QLineEdit *m_input = nullptr;
    QToolButton *m_send = nullptr;
    QToolButton *m_close = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    bool m_renderedSending = false;
    int m_scrollStepsRun = 0;
};

} // namespace quendral
