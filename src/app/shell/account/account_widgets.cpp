/*
 * Builds the widgets and icons of the account pages, styled from the shared colours in the header.
 * Each factory gives its widget to the Qt parent passed in, which then owns it; without a parent
 * the caller does. Banners and spinners start hidden: setBanner() shows or hides a banner, while a
 * spinner is shown by the caller. An input's eye action starts without an icon and gets one from
 * setObscured(), so that call belongs to the setup of a password input too.
 */
#include "account_widgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

namespace quendral::account_ui {

QIcon glyphIcon(const QString &glyph, const QColor &color, int size)
{
    // Painted at double resolution and marked as such at the end: size 20 gives 40 by 40 pixels
    // shown in a 20 by 20 space, which stays sharp on dense screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (glyph == lockGlyph) {
        // No installed font is sure to have a padlock: draw one.
        const qreal s = size * 2;
        // All measures are fractions of the pixmap's side, so the drawing scales with the size: at
        // size 20 the side is 40 and the pen 3.6 pixels wide.
        painter.setPen(QPen(color, s * 0.09));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the ellipse.
        painter.drawArc(QRectF(s * 0.32, s * 0.16, s * 0.36, s * 0.4), 0, 180 * 16);
        // The arc ends halfway down its box, at 0.16 + 0.4 / 2 = 0.36; the two lines carry it on
        // to the body's top edge at 0.46.
        painter.drawLine(QPointF(s * 0.32, s * 0.36), QPointF(s * 0.32, s * 0.46));
        painter.drawLine(QPointF(s * 0.68, s * 0.36), QPointF(s * 0.68, s * 0.46));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(s * 0.24, s * 0.46, s * 0.52, s * 0.38), s * 0.06, s * 0.06);
        painter.end();
        // Set only after painting: a painter started on a pixmap with ratio 2 would scale the
        // coordinates above once more.
        pixmap.setDevicePixelRatio(2);
        return QIcon(pixmap);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    // In pixels of the doubled pixmap: size 20 gives 30, which shows as 15 and leaves a margin
    // around the glyph.
    font.setPixelSize(int(size * 1.5));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

void applyPage(QWidget *page)
{
    // A plain child widget does not fill its background by itself, so the Window colour below
    // would not show without this.
    page->setAutoFillBackground(true);
    // Starts from the page's own palette, so roles not named here keep their colours; child
    // widgets inherit the result.
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, fieldBackground);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, grey);
    palette.setColor(QPalette::Button, fieldBackground);
    palette.setColor(QPalette::ButtonText, Qt::white);
    page->setPalette(palette);
}

QLabel *banner(const QColor &color, QWidget *parent)
{
    auto *label = plainLabel(QString(), 14, false, color, parent);
    label->setAlignment(Qt::AlignCenter);
    QColor tint = color;
    tint.setAlphaF(0.12f);
    // The colour serves both text and frame. The tint needs the HexArgb form, since the plain
    // name() drops the alpha and the box would come out solid.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 10px;"
                                        " padding: 12px; }")
                             .arg(color.name(), tint.name(QColor::HexArgb)));
    label->hide();
    return label;
}

void setBanner(QLabel *banner, const std::optional<QString> &text)
{
    // No value clears and hides the banner, but a value holding an empty string still shows an
    // empty box.
    banner->setText(text.value_or(QString()));
    banner->setVisible(text.has_value());
}

QLineEdit *inputField(const QString &hint, const QString &glyph, QWidget *parent)
{
    auto *input = new QLineEdit(parent);
    input->setPlaceholderText(hint);
    input->addAction(glyphIcon(glyph, grey), QLineEdit::LeadingPosition);
    input->setMinimumHeight(48);
    // The password character is given as a Unicode code point, 8226 being "•"; it only matters
    // while the echo mode is Password.
    input->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: white; border: 1px solid #2A2B33;"
                                        " border-radius: 12px; padding: 0 8px; font-size: 15px;"
                                        " lineedit-password-character: 8226; }")
                             .arg(fieldBackground.name()));
    return input;
}

QAction *addEyeAction(QLineEdit *input)
{
    QAction *eye = input->addAction(QIcon(), QLineEdit::TrailingPosition);
    // The name lets other code find the action among the input's children.
    eye->setObjectName(QStringLiteral("eye"));
    return eye;
}

void setObscured(QLineEdit *input, QAction *eye, bool obscured)
{
    input->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The eye may be null; then only the echo mode changes.
    if (eye) {
        // Crossed out while hidden, open while shown.
        eye->setIcon(glyphIcon(obscured ? QStringLiteral("⊘") : QStringLiteral("◉"), grey));
        eye->setToolTip(obscured ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    }
}

QPushButton *primaryButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                         " font-size: 15px; font-weight: bold; }")
                              .arg(accent.name()));
    return button;
}

QPushButton *linkButton(const QString &text, const QColor &color, bool underlined, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The disabled state needs its own rule, as the first one would otherwise keep the link in its
    // normal colour.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 4px;"
                                         " text-decoration: %2; }"
                                         " QPushButton:disabled { color: %3; }")
                              .arg(color.name(), underlined ? QStringLiteral("underline") : QStringLiteral("none"),
                                   grey.name()));
    return button;
}

QProgressBar *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // An equal minimum and maximum puts the bar in its busy mode, which shows movement instead of
    // a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #22232A; border: none; border-radius: 2px; }"
                                      " QProgressBar::chunk { background: %1; border-radius: 2px; }")
                           .arg(accent.name()));
    bar->hide();
    return bar;
}

QWidget *appBar(const QString &title, QPushButton **back, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *arrow = new QPushButton(bar);
    arrow->setIcon(glyphIcon(QStringLiteral("←"), Qt::white));
    arrow->setIconSize(QSize(22, 22));
    arrow->setFlat(true);
    arrow->setToolTip(QStringLiteral("Back"));
    // The button shows only an icon, so screen readers need a name to read out.
    arrow->setAccessibleName(QStringLiteral("Back"));
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 6px; }"));
    layout->addWidget(arrow);
    // Either the title or an empty stretch takes the spare width, which keeps the arrow at the
    // left edge.
    if (!title.isEmpty())
        layout->addWidget(plainLabel(title, 19, true, Qt::white, bar), 1);
    else
        layout->addStretch(1);
    // Nothing is connected to the arrow here; a caller that wants its clicks passes a pointer to
    // receive it, others pass null.
    if (back)
        *back = arrow;
    return bar;
}

} // namespace quendral::account_ui
