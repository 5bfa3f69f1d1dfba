/*
 * Shows queued messages one at a time on a label laid over its parent. showNext() places and shows
 * the label and leaves the duration in m_unstarted; the first paint hands that to the timer, whose
 * timeout hides the label and calls showNext() again. A bar is thus in progress while the timer
 * runs or m_unstarted is set.
 */
#include "workspace/snack_bar_overlay.h"

#include <QEvent>
#include <QPaintEvent>

namespace quendral {

SnackBarOverlay::SnackBarOverlay(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setStyleSheet(QStringLiteral("background: #323232; color: white; padding: 12px 16px; border-radius: 6px;"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        hide();
        showNext();
    });
    // The filter tells place() of the host's resizes. The parent is used without a test, so it
    // must not be null.
    parent->installEventFilter(this);
}

void SnackBarOverlay::showSnackBar(const QString &text, std::chrono::milliseconds duration, bool floating)
{
    m_queue.enqueue({text, duration, floating});
    if (!m_timer.isActive() && !m_unstarted)
        showNext();
}

void SnackBarOverlay::clearSnackBars()
{
    m_queue.clear();
    m_timer.stop();
    // Left set, it would make showSnackBar() queue behind a bar that is gone.
    m_unstarted.reset();
    hide();
}

void SnackBarOverlay::showNext()
{
    if (m_queue.isEmpty())
        return;
    const Item item = m_queue.dequeue();
    setText(item.text);
    m_floating = item.floating;
    place();
    m_unstarted = item.duration;
    show();
    raise();
}

void SnackBarOverlay::paintEvent(QPaintEvent *event)
{
    if (m_unstarted) {
        m_timer.start(*m_unstarted);
        m_unstarted.reset();
    }
    QLabel::paintEvent(event);
}

void SnackBarOverlay::setKeepClear(int bottom)
{
    if (bottom == m_keepClear)
        return;
    m_keepClear = bottom;
    if (!isHidden())
        place();
}

void SnackBarOverlay::setVisible(bool visible)
{
    // isHidden() tells the bar's own state even while its window is hidden, so shownChanged()
    // follows the bar alone.
    const bool was = !isHidden();
    QLabel::setVisible(visible);
    if (was != visible)
        Q_EMIT shownChanged();
}

void SnackBarOverlay::place()
{
    const QWidget *host = parentWidget();
    const int margin = 16;
    // A clear band of 56 puts the bar's lower edge 64 above the host's; without a band it is 80
    // when floating and 16 otherwise.
    const int bottom = m_keepClear != kNoKeepClear ? m_keepClear + 8 : m_floating ? 80 : 16;
    const int width = host->width() - 2 * margin;
    setFixedWidth(qMax(100, width));
    // The width comes first, as the height of wrapped text depends on it.
    adjustSize();
    move(margin, host->height() - bottom - height());
}

bool SnackBarOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

} // namespace quendral
