/*
 * Builds one row from a Look and turns a left click or a key press into its action. The
 * constructor lays out icon, texts and chevron from left to right, and opens the row to pointer
 * and keyboard only when it holds an action. The mouse and key handlers both end in activate(),
 * which pulses the haptics and then runs the action.
 */
#include "settings_tile.h"

#include "shell/account/account_widgets.h"
#include "workspace/canvas/haptics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quendral {

using namespace account_ui;

// A null haptics is replaced by noHaptics(), so activate() can use the pointer unchecked.
SettingsTile::SettingsTile(const Look &look, std::function<void()> onTap, Haptics *haptics, QWidget *parent)
    : QFrame(parent), m_title(look.title), m_subtitle(look.subtitle), m_trailing(look.trailing),
      m_onTap(std::move(onTap)), m_haptics(haptics ? haptics : &noHaptics())
{
    setAccessibleName(look.title);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setPixmap(glyphIcon(look.glyph, look.iconColor, 22).pixmap(22, 22));
    icon->setFixedSize(24, 24);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(look.title, 15, false, look.titleColor, this));
    if (!look.subtitle.isEmpty())
        texts->addWidget(plainLabel(look.subtitle, 12, false, grey, this));
    layout->addLayout(texts, 1);
    if (look.trailing)
        layout->addWidget(plainLabel(QStringLiteral("›"), 20, false, grey, this), 0, Qt::AlignVCenter);
}

void SettingsTile::activate()
{
    if (!m_onTap)
        return;
    m_haptics->lightImpact();
    // The action may rebuild the page and so delete this row.
    std::function<void()> action = m_onTap;
    action();
}

void SettingsTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row, after dragging off it, is no tap. Once activate() returns this
    // row may be gone, so the handler leaves without touching it or the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        activate();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SettingsTile::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace quendral
