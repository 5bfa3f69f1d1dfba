/*
 * Shows the chat as a sheet that covers its window with a dimmed backdrop and a panel at the
 * bottom. Buttons, chips and input field pass their text to the controller; its changed signal
 * leads back into render, which updates what differs, and then to a scroll to the end. The
 * controller's isSending() guards the ways to send and decides whether the suggestions rest. Child
 * widgets are made in build(), which must run before place() and render(), since both use them
 * unchecked.
 */
#include "workspace/chat/copilot_chat.h"

#include "workspace/sheet_focus.h"

#include "workspace/canvas/haptics.h"
#include "workspace/chat/chat_bubble.h"
#include "workspace/chat/chat_icons.h"
#include "workspace/chat/copilot_chat_controller.h"
#include "workspace/chat/copilot_chat_texts.h"
#include "workspace/chat/flow_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendral {

namespace {

constexpr double kPanelShare = 0.85;
constexpr int kSwapMs = 200;
constexpr int kFadeMs = 150;
constexpr double kDimmed = 0.4;
constexpr int kScrollMs = 300;
constexpr int kLateScrollMs = 250;

class SparkleTile final : public QWidget {
public:
    SparkleTile(int size, bool filled, QWidget *parent) : QWidget(parent), m_filled(filled) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(chat_icons::accentGradient(rect()));
            painter.drawRoundedRect(rect(), 10, 10);
            chat_icons::paintSparkle(painter, QRectF(rect()).adjusted(8, 8, -8, -8), Qt::white);
        } else {
            chat_icons::paintSparkle(painter, rect(), chat_icons::accentFrom);
        }
    }

private:
    bool m_filled;
};

class SendButton final : public QToolButton {
public:
    explicit SendButton(QWidget *parent) : QToolButton(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The base class does not paint here, so the disabled look has to be drawn as well.
        const bool active = isEnabled();
        if (active)
            painter.setBrush(chat_icons::accentGradient(rect()));
        else
            painter.setBrush(QColor(0x3F, 0x3F, 0x4E));
        painter.drawEllipse(QRectF(rect()));
        chat_icons::paintArrowUp(painter, QRectF(rect()).adjusted(10, 10, -10, -10),
                                 active ? QColor(Qt::white) : QColor(0x7A, 0x7A, 0x8C));
    }
};

} // namespace

// Makes the controller from the application's parts and hands it to the other constructor, which
// works with any ready controller.
CopilotChat::CopilotChat(AiService &aiService, CopilotBridge &bridge, const ChatIntentRouterFactory &routerFactory,
                         Haptics *haptics, QWidget *window)
    : CopilotChat(std::make_unique<CopilotChatController>(chatPartsFor(aiService, bridge, routerFactory, haptics)),
                  haptics, window)
{
}

// The window's focused widget is noted while the members are set up, before showEvent moves the
// focus into the sheet, so that closeEvent can give it back.
CopilotChat::CopilotChat(std::unique_ptr<CopilotChatController> controller, Haptics *haptics, QWidget *window)
    : QWidget(window), m_controller(std::move(controller)), m_haptics(haptics), m_window(window),
      m_returnFocus(window ? window->focusWidget() : nullptr)
{
    setObjectName(QStringLiteral("copilotChat"));
    // close() also deletes the sheet, so no caller may keep using it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    build();
    // Rendering comes first, because the scroll has to aim at the end of a list that already holds
    // the new rows.
    connect(m_controller.get(), &CopilotChatController::changed, this, [this] {
        render();
        _scrollToBottom();
    });
    connect(m_controller.get(), &CopilotChatController::inputTextChanged, this, [this](const QString &text) {
        // Typing reaches the controller and may come back through this signal. Setting the same
        // text again would move the cursor to the end while the user edits in the middle.
        if (m_input->text() != text)
            m_input->setText(text);
    });
    // A child widget is not told when its parent changes size, so the sheet watches the window's
    // events itself.
    if (window)
        window->installEventFilter(this);
    place();
    render();
}

CopilotChat::~CopilotChat()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Bubbles and animations go with their parents; the controller's pipeline sees its guard.
    disconnect(m_controller.get(), nullptr, this, nullptr);
}

void CopilotChat::build()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("copilotPanel"));
    m_panel->setStyleSheet(QStringLiteral("#copilotPanel { background: #12121C; border-top-left-radius: 20px;"
                                          " border-top-right-radius: 20px; }"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(16, 8, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(buildHeader());
    layout->addWidget(buildSuggestions());
    // The only part with a stretch: the conversation takes the height the other three leave.
    layout->addWidget(buildConversation(), 1);
    layout->addWidget(buildInputBar());
}

QWidget *CopilotChat::buildHeader()
{
    auto *header = new QWidget(m_panel);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *grab = new QFrame(header);
    grab->setFixedSize(40, 4);
    grab->setStyleSheet(QStringLiteral("background: #3A3A4E; border-radius: 2px;"));
    column->addWidget(grab, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new SparkleTile(36, true, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(chat_text::title, header);
    title->setObjectName(QStringLiteral("chatTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    auto *subtitle = new QLabel(chat_text::subtitle, header);
    subtitle->setObjectName(QStringLiteral("chatSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("chatClose"));
    m_close->setIcon(chat_icons::crossIcon(24, QColor(0x94, 0xA3, 0xB8)));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Close"));
    // Escape clicks this button too, so both ways of closing share this code. Haptics may be null,
    // here and in the other handlers.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_haptics)
            m_haptics->lightImpact();
        close();
    });
    row->addWidget(m_close);
    column->addLayout(row);
    return header;
}

QWidget *CopilotChat::buildSuggestions()
{
    m_suggestions = new QWidget(m_panel);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    // One effect on the whole block fades the big button, the chips and the working label
    // together. The widget owns the effect.
    m_opacity = new QGraphicsOpacityEffect(m_suggestions);
    m_opacity->setOpacity(1.0);
    m_suggestions->setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", m_suggestions);
    m_fade->setDuration(kFadeMs);

    auto *column = new QVBoxLayout(m_suggestions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_redactAll = new QPushButton(chat_text::redactAllPii, m_suggestions);
    m_redactAll->setObjectName(QStringLiteral("redactAllButton"));
    m_redactAll->setIcon(chat_icons::shieldIcon(18, Qt::white));
    m_redactAll->setMinimumHeight(44);
    m_redactAll->setCursor(Qt::PointingHandCursor);
    // The disabled look is the normal one: the fade shows that the block rests.
    const QString bigStyle = QStringLiteral("QPushButton { background: %1; color: white; font-size: 15px;"
                                            " font-weight: 600; border: none; border-radius: 12px; }")
                                 .arg(chat_icons::accentGradientCss());
    m_redactAll->setStyleSheet(bigStyle);
    connect(m_redactAll, &QPushButton::clicked, this, [this] {
        // The block is disabled only once render() has run; this check covers a click that arrives
        // earlier.
        if (m_controller->isSending())
            return;
        if (m_haptics)
            m_haptics->mediumImpact();
        send(chat_text::redactAllPii);
    });
    column->addWidget(m_redactAll);

    // Holds the chips and the working label, which take turns being visible. Animating this box's
    // maximum height lets the panel slide between the two heights instead of jumping.
    m_swap = new QWidget(m_suggestions);
    auto *swapLayout = new QVBoxLayout(m_swap);
    swapLayout->setContentsMargins(0, 0, 0, 0);
    m_chipBox = new QWidget(m_swap);
    m_chipBox->setObjectName(QStringLiteral("chips"));
    auto *flow = new FlowLayout(m_chipBox, 8);
    const QString chipStyle = QStringLiteral("QPushButton { background: #1E1E2E; color: #CBD5E1; border: 1px solid #2E2E44;"
                                             " border-radius: 14px; padding: 5px 12px; font-size: 12px; }");
    const QStringList &suggestions = chat_text::suggestions();
    // Starts at 1, so the first suggestion gets no chip: a list of four gives three chips.
    for (qsizetype i = 1; i < suggestions.size(); ++i) {
        auto *chip = new QPushButton(suggestions[i], m_chipBox);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setStyleSheet(chipStyle);
        chip->setCursor(Qt::PointingHandCursor);
        // The handler runs long after the loop, so it captures its own copy of the text.
        const QString text = suggestions[i];
        connect(chip, &QPushButton::clicked, this, [this, text] {
            if (m_controller->isSending())
                return;
            if (m_haptics)
                m_haptics->lightImpact();
            send(text);
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    swapLayout->addWidget(m_chipBox);
    m_working = new QLabel(chat_text::working, m_swap);
    m_working->setObjectName(QStringLiteral("working"));
    m_working->setTextFormat(Qt::PlainText);
    m_working->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px; font-style: italic;"));
    m_working->hide();
    swapLayout->addWidget(m_working);
    m_swapHeight = new QPropertyAnimation(m_swap, "maximumHeight", m_swap);
    m_swapHeight->setDuration(kSwapMs);
    m_swapHeight->setEasingCurve(QEasingCurve::InOutCubic);
    // Lifts the limit once the target height is reached. If it stayed, chips that wrap onto more
    // lines in a narrower window would be cut off. A stopped animation does not emit finished, so
    // an interrupted change leaves this to its successor.
    connect(m_swapHeight, &QPropertyAnimation::finished, m_swap, [swap = m_swap] { swap->setMaximumHeight(QWIDGETSIZE_MAX); });
    column->addWidget(m_swap);
    return m_suggestions;
}

QWidget *CopilotChat::buildConversation()
{
    // Holds two pages, the empty state and the list; renderMessages() picks one by whether there
    // are messages.
    m_body = new QStackedWidget(m_panel);
    m_emptyPage = new QWidget(m_body);
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch();
    empty->addWidget(new SparkleTile(40, false, m_emptyPage), 0, Qt::AlignHCenter);
    m_emptyState = new QLabel(chat_text::emptyState, m_emptyPage);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_emptyState->setTextFormat(Qt::PlainText);
    m_emptyState->setAlignment(Qt::AlignCenter);
    m_emptyState->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px;"));
    empty->addWidget(m_emptyState);
    empty->addStretch();
    m_body->addWidget(m_emptyPage);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("conversation"));
    // The column follows the width of the view, so bubbles wrap their text to it and no sideways
    // scrolling is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("messageColumn"));
    m_column->setStyleSheet(QStringLiteral("#messageColumn { background: transparent; }"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(4);
    // This stretch must stay the last item: it keeps a few rows at the top, and renderMessages()
    // inserts new rows just before it.
    m_columnLayout->addStretch();
    // The column was made without a parent; from here on the scroll area owns it.
    m_scroll->setWidget(m_column);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->addWidget(m_scroll);
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(kScrollMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Rows that finish their layout while the list glides still count as its end.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // A glide towards 500 goes on to 620 when the range grows to 620 on the way. With no glide
        // running nothing moves, so a user who has scrolled back keeps the place.
        if (m_scrollAnimation->state() == QAbstractAnimation::Running)
            m_scrollAnimation->setEndValue(maximum);
    });
    return m_body;
}

QWidget *CopilotChat::buildInputBar()
{
    auto *bar = new QWidget(m_panel);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *line = new QFrame(bar);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #2A2A3E;"));
    column->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_input = new QLineEdit(bar);
    m_input->setObjectName(QStringLiteral("chatInput"));
    m_input->setPlaceholderText(chat_text::inputHint);
    m_input->setMinimumHeight(44);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: #1E1E2E; color: #E2E8F0; border: 1px solid #2E2E44;"
                                          " border-radius: 22px; padding: 0 16px; font-size: 14px; }"));
    // Keeps the controller's copy of the input current with each change; the handler of
    // inputTextChanged is the way back.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller->setInputText(text); });
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        // The field stays enabled during a run, so the user can prepare the next line; Enter then
        // does nothing and leaves the text in place.
        if (!m_controller->isSending())
            send(m_input->text());
    });
    row->addWidget(m_input, 1);
    m_send = new SendButton(bar);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setToolTip(QStringLiteral("Send"));
    connect(m_send, &QToolButton::clicked, this, [this] {
        if (!m_controller->isSending())
            send(m_input->text());
    });
    row->addWidget(m_send);
    column->addLayout(row);
    return bar;
}

// The text goes on exactly as given, even when empty or blank; what becomes of such a line is up
// to the controller.
void CopilotChat::send(const QString &text)
{
    // The pipeline guards itself; the sheet does not wait for it.
    m_controller->_sendMessage(text);
}

bool CopilotChat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    // The event is only observed, not consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void CopilotChat::place()
{
    // Without a window there is nothing to measure against, and the panel keeps the geometry it
    // has.
    if (!m_window)
        return;
    // The sheet is a child of the window, so the window's own rectangle covers it completely,
    // including the area above the panel.
    setGeometry(m_window->rect());
    // The fraction is cut off: a window 801 high gives a panel of 680, starting at 121. The top is
    // derived from the height, so the panel still ends exactly at the window's lower edge.
    const int height = int(m_window->height() * kPanelShare);
    m_panel->setGeometry(0, m_window->height() - height, m_window->width(), height);
    // Keeps the sheet above its siblings, also those added to the window since the last call.
    raise();
}

void CopilotChat::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
    // The user can type at once, without clicking into the field first.
    m_input->setFocus();
}

// Focus goes back only to a widget that is visible and lies outside the sheet, since one inside it
// is about to be deleted with it.
void CopilotChat::closeEvent(QCloseEvent *event)
{
    // While the sheet still shows: once hidden, Qt would hand the focus along its own chain.
    if (m_returnFocus && m_returnFocus->isVisible() && !isAncestorOf(m_returnFocus))
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    QWidget::closeEvent(event);
}

void CopilotChat::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black at an alpha of 140 of 255, about 55 %, so the window stays recognisable behind the
    // sheet.
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
}

void CopilotChat::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the sheet as ✕ does; every other key that reached it stays here: nothing
    // beneath it reacts.
    event->accept();
    // Going through click() gives the same haptic tap as the button before the sheet closes.
    if (event->key() == Qt::Key_Escape)
        m_close->click();
}

// Qt hands Tab from a control up through its parents by this method, so one override on the sheet
// serves the controls inside it. next is true for Tab and false for Shift+Tab.
bool CopilotChat::focusNextPrevChild(bool next)
{
    return moveFocusWithinSheet(*this, next);
}

// Mouse events that no child handles end here. Left unaccepted, they would travel on to the window
// beneath, and a press on the backdrop would act there.
void CopilotChat::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CopilotChat::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void CopilotChat::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

// Stops the wheel as well, for instance over the backdrop, so that nothing below the sheet
// scrolls.
void CopilotChat::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

// The sending look is touched only when the flag has changed, because renderSending() restarts its
// animations on each call. Messages are compared every time, as any progress text may have changed
// them.
void CopilotChat::render()
{
    const bool sending = m_controller->isSending();
    if (sending != m_renderedSending)
        renderSending(sending);
    renderMessages();
}

void CopilotChat::renderSending(bool sending)
{
    m_renderedSending = sending;
    // A disabled button drops the focus, and with it Escape; the field takes it instead.
    QWidget *focused = QApplication::focusWidget();
    // Has to be read before the widgets are disabled, because disabling moves the focus away.
    // Focus that rests anywhere else, such as in the input field, is left alone.
    const bool focusResting = focused && (m_suggestions->isAncestorOf(focused) || focused == m_send);
    m_suggestions->setEnabled(!sending);
    m_send->setEnabled(!sending);
    m_send->update();
    if (sending && focusResting)
        m_input->setFocus(Qt::OtherFocusReason);

    m_fade->stop();
    // Starts from the opacity of this moment, so a fade reversed halfway turns round without a
    // jump: stopped at 0.7, it runs from 0.7 back to 1.0.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(sending ? kDimmed : 1.0);
    m_fade->start();

    // The old height must be taken before the two widgets swap, or the slide would have no proper
    // starting point.
    const int from = m_swap->height();
    m_chipBox->setVisible(!sending);
    m_working->setVisible(sending);
    // Makes the layout take in the swap now instead of at the next event, before the new height is
    // worked out.
    m_swap->layout()->activate();
    // The chips' height depends on how many lines they wrap into at the current width, so it is
    // asked for that width, with at least 1 for a box not yet laid out. The label has one hint to
    // go by.
    const int to = sending ? m_working->sizeHint().height()
                           : m_chipBox->layout()->heightForWidth(qMax(1, m_swap->width()));
    // An unfinished slide is dropped and replaced by one that starts from the height reached so
    // far.
    m_swapHeight->stop();
    m_swapHeight->setStartValue(from);
    m_swapHeight->setEndValue(qMax(0, to));
    m_swapHeight->start();
}

void CopilotChat::renderMessages()
{
    const QList<ChatMessage> &messages = m_controller->messages();
    m_body->setCurrentWidget(messages.isEmpty() ? m_emptyPage : static_cast<QWidget *>(m_scroll));

    // Rows that still show their message stay; a loading row takes the next progress text.
    qsizetype keep = 0;
    // Compares from the front and stops at the first row that cannot stay. If the rows show a
    // question and a loading entry, and the list now holds the question and its answer, keep ends
    // at 1: the loading row goes and a row for the answer is built. A loading entry with a new
    // text keeps its row.
    while (keep < m_bubbles.size() && keep < messages.size()) {
        ChatBubble *bubble = m_bubbles[keep];
        const ChatMessage &message = messages[keep];
        if (bubble->message() == message) {
            ++keep;
            continue;
        }
        if (bubble->message().isLoading && message.isLoading) {
            bubble->setLoadingText(message.text);
            ++keep;
            continue;
        }
        break;
    }
    // Taking rows from the end leaves the indexes of the kept ones unchanged. Deleting a bubble
    // also takes it out of the column's layout.
    while (m_bubbles.size() > keep)
        delete m_bubbles.takeLast();
    for (qsizetype i = keep; i < messages.size(); ++i) {
        auto *bubble = new ChatBubble(messages[i], m_column);
        // The last item is the stretch: with two rows the count is 3, so the new row goes in at
        // index 2, below the others and above the stretch.
        m_columnLayout->insertWidget(m_columnLayout->count() - 1, bubble);
        m_bubbles.append(bubble);
    }
}

void CopilotChat::_scrollToBottom()
{
    // Timers owned by the sheet: once it is gone, the steps never run.
    QTimer::singleShot(0, this, [this] { scrollStep(); });
    // By now the 200 ms slide of the suggestion block is over. That slide changes the height left
    // for the list and so its maximum, which the first step could not yet know.
    QTimer::singleShot(kLateScrollMs, this, [this] { scrollStep(); });
}

void CopilotChat::scrollStep()
{
    // A step can fire after the list has been emptied; the empty page has nothing to scroll.
    if (m_body->currentWidget() != m_scroll)
        return;
    // The rows just added have not been laid out yet; the list's extent follows them. Wrapped
    // texts take a second pass once their width is known.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    ++m_scrollStepsRun;
    // The late step can meet the first glide still running, as 250 ms is less than its 300 ms. It
    // then carries on from the present position towards the present end.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(bar->maximum());
    m_scrollAnimation->start();
}

} // namespace quendral
