/*
 * Builds one conversation row in its constructor, with a layout that depends on the kind of
 * message. A user row pushes its panel to the right and sizes it to the text: resizeEvent works
 * out the room left and hands it to UserText, whose size hint follows. Other rows let the panel
 * fill the width. Only a loading row changes its content later, through setLoadingText.
 */
#include "workspace/chat/chat_bubble.h"

#include "workspace/chat/chat_icons.h"
#include "workspace/chat/typing_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quendral {

namespace {

constexpr int kFreeSide = 48;

class Badge final : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chat_icons::accentGradient(rect()));
        painter.drawRoundedRect(rect(), 7, 7);
        chat_icons::paintShield(painter, QRectF(rect()).adjusted(5, 5, -5, -5), Qt::white);
    }
};

// A word-wrapped label asks its layout for a width of its own choosing, a few words wide,
// whatever its text; a user's line takes the width it needs, up to the room the row leaves.
class UserText final : public QLabel {
public:
    using QLabel::QLabel;

    void setRoom(int width)
    {
        // Resize events often bring the same room again; only a new one makes the layout ask for
        // the size hint once more.
        if (width == m_room)
            return;
        m_room = width;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        // Applies the style sheet's font first; otherwise the text would be measured in the
        // default one.
        ensurePolished();
        const QMargins margins = contentsMargins();
        // A very narrow row can give a negative room, so at least one pixel is kept.
        const int room = std::max(1, m_room - margins.left() - margins.right());
        // The height is practically unlimited, so only the width decides where lines wrap.
        const QRect needed = fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text());
        // With a room of 300, a text 120 wide gets 121 plus margins, and a wrapped one 300 wide
        // stays at 300.
        const int width = std::min(room, needed.width() + 1) + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }
    // The layout may not squeeze the label below what its text needs.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_room = 480;
};

// Sets up the given label, such as a UserText, or makes an ordinary one. Plain text format shows
// any markup in a message as typed.
QLabel *plainText(const QString &text, QWidget *parent, QLabel *label = nullptr)
{
    if (!label)
        label = new QLabel(parent);
    label->setObjectName(QStringLiteral("bubbleText"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    label->setWordWrap(true);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 14px; background: transparent;"));
    return label;
}

} // namespace

ChatBubble::ChatBubble(const ChatMessage &message, QWidget *parent) : QWidget(parent), m_message(message)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    if (message.isUser) {
        setObjectName(QStringLiteral("userBubble"));
        // The fixed space is the least that stays free at the left; the stretch takes the rest and
        // pushes the panel to the right.
        row->addSpacing(kFreeSide);
        row->addStretch();
        auto *panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("userPanel"));
        panel->setStyleSheet(QStringLiteral("#userPanel { background: #334155; border-radius: 16px;"
                                            " border-bottom-right-radius: 4px; }"));
        auto *inner = new QVBoxLayout(panel);
        inner->setContentsMargins(14, 10, 14, 10);
        m_text = plainText(message.text, panel, new UserText(panel));
        inner->addWidget(m_text);
        row->addWidget(panel);
        return;
    }

    setObjectName(message.isLoading ? QStringLiteral("loadingBubble") : QStringLiteral("assistantBubble"));
    auto *badge = new Badge(this);
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addSpacing(8);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("assistantPanel"));
    panel->setStyleSheet(QStringLiteral("#assistantPanel { background: #1E1E2E; border: 1px solid #2E2E44;"
                                        " border-radius: 16px; border-top-left-radius: 4px; }"));
    auto *inner = new QHBoxLayout(panel);
    inner->setContentsMargins(14, 10, 14, 10);
    if (message.isLoading) {
        m_indicator = new TypingIndicator(panel);
        inner->addWidget(m_indicator, 0, Qt::AlignVCenter);
        // Without text m_text stays null, and setLoadingText makes the label when the first text
        // arrives.
        if (!message.text.isEmpty()) {
            inner->addSpacing(10);
            m_text = plainText(message.text, panel);
            inner->addWidget(m_text, 1);
        }
    } else {
        m_text = plainText(message.text, panel);
        inner->addWidget(m_text, 1);
    }
    row->addWidget(panel, 1);
    row->addSpacing(kFreeSide);
}

void ChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_message.isUser || !m_text)
        return;
    // The row's width less the free side and the panel's padding.
    const QMargins padding = m_text->parentWidget()->layout()->contentsMargins();
    // The cast holds because the constructor gives every user row a UserText. A row 400 wide
    // leaves 400 - 48 - 14 - 14 = 324.
    static_cast<UserText *>(m_text)->setRoom(width() - kFreeSide - padding.left() - padding.right());
}

void ChatBubble::setLoadingText(const QString &text)
{
    if (!m_message.isLoading)
        return;
    // The stored message changes along with the label, so that message() compares equal to the
    // list's entry at the next render.
    m_message = ChatMessage::loading(text);
    if (text.isEmpty()) {
        // The label is only hidden, ready for the next text; textLabel() reports it as null
        // meanwhile.
        if (m_text)
            m_text->hide();
        return;
    }
    if (!m_text) {
        auto *inner = static_cast<QHBoxLayout *>(m_indicator->parentWidget()->layout());
        inner->addSpacing(10);
        m_text = plainText(text, m_indicator->parentWidget());
        inner->addWidget(m_text, 1);
    }
    m_text->setText(text);
    m_text->show();
}

QLabel *ChatBubble::textLabel() const
{
    // isHidden() looks at the label's own flag, so a label in a window not yet shown still counts.
    return m_text && !m_text->isHidden() ? m_text : nullptr;
}

} // namespace quendral
