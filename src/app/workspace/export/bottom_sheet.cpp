/*
 * Shows content in a panel at the lower edge of the window, dims the rest, and reports one result
 * when it ends. The constructor builds the panel and leaves it hidden; open() remembers the
 * window's focus, sizes the sheet and takes the keys. Clicks on the dimmed area, handle drags,
 * Escape and close events lead to finish(), as does the owner's own call. finish() takes effect
 * once: it gives the focus back, hides the sheet and emits finished(). m_finished is not reset, so
 * one instance serves one opening.
 */
#include "workspace/export/bottom_sheet.h"

#include "workspace/sheet_focus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quendral {

namespace {

constexpr int kDragToDismiss = 60;
constexpr int kHandleGap = 8;

} // namespace

BottomSheet::BottomSheet(QWidget *window, QWidget *content, double maxHeightFraction, Overflow overflow)
    : QWidget(window->window()), m_content(content), m_maxFraction(maxHeightFraction)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("sheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("#sheetPanel { background: #1E293B; border-top-left-radius: 16px;"
                                          " border-top-right-radius: 16px; }"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(20, 8, 20, 16);
    m_handle = new QWidget(m_panel);
    m_handle->setObjectName(QStringLiteral("dragHandle"));
    m_handle->setFixedSize(40, 4);
    m_handle->setAttribute(Qt::WA_StyledBackground, true);
    m_handle->setStyleSheet(QStringLiteral("background: #64748B; border-radius: 2px;"));
    m_handle->setCursor(Qt::SizeVerCursor);
    m_handle->installEventFilter(this);
    layout->addWidget(m_handle, 0, Qt::AlignHCenter);
    layout->addSpacing(kHandleGap);
    if (overflow == Overflow::scrollWhole) {
        // A window too short for the content scrolls it inside the panel: nothing is cut off.
        auto *scroll = new QScrollArea(m_panel);
        scroll->setObjectName(QStringLiteral("sheetScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        // The scroll area, its viewport and the content it holds show the panel through.
        scroll->setStyleSheet(QStringLiteral("QScrollArea#sheetScroll, QScrollArea#sheetScroll > QWidget,"
                                             " QScrollArea#sheetScroll > QWidget > QWidget { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
        layout->addWidget(scroll, 1);
    } else {
        content->setParent(m_panel);
        layout->addWidget(content, 1);
    }
    // Outside a dialog a button ignores Enter; here the focused one takes it, as in a dialog.
    for (QPushButton *button : content->findChildren<QPushButton *>())
        button->setAutoDefault(true);
    // The sheet is a plain child of the window and no layout sizes it, so it watches the window
    // for resizes; see eventFilter().
    parentWidget()->installEventFilter(this);
    // An explicit hide keeps the sheet down when its window is shown later, which would otherwise
    // show its children too.
    hide();
}

void BottomSheet::open()
{
    // The window's own: a dialog that just closed may still hold the application's focus.
    m_returnFocus = parentWidget()->focusWidget();
    place();
    show();
    raise();
    // The sheet itself takes the focus, so Escape reaches keyPressEvent() before a control inside
    // has been chosen.
    setFocus();
}

void BottomSheet::finish(int result)
{
    if (m_finished)
        return;
    // Set before the focus change, the hide and the signal, so a call that comes back in from one
    // of them returns at once.
    m_finished = true;
    // Before the hide: a hidden focus would go wherever Qt's chain leads.
    if (m_returnFocus && m_returnFocus->isVisible() && !isAncestorOf(m_returnFocus))
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    hide();
    Q_EMIT finished(result);
}

// For example, a 1000 x 800 window at 0.75 caps the panel at 600 high and gives it 720 wide at x =
// 140, with 680 for the content. Content 300 high and a layout spacing of 6 make 24 + 4 + 8 + 12 +
// 300 = 348, so the panel starts at y = 452.
void BottomSheet::place()
{
    QWidget *window = parentWidget();
    setGeometry(window->rect());
    const int width = qMin(window->width(), 720);
    const int maxHeight = int(window->height() * m_maxFraction);
    // The content's height at the width it gets: a word-wrapped label's size hint guesses a
    // width of its own.
    const auto *layout = static_cast<QVBoxLayout *>(m_panel->layout());
    const QMargins margins = layout->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int contentHeight =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(inner) : m_content->sizeHint().height();
    const int chrome =
        margins.top() + margins.bottom() + m_handle->height() + kHandleGap + 2 * std::max(0, layout->spacing());
    const int height = qMin(chrome + std::max(contentHeight, m_content->minimumSizeHint().height()), maxHeight);
    m_panel->setGeometry((window->width() - width) / 2, window->height() - height, width, height);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == m_handle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dragStartY = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            return true;
        case QEvent::MouseMove:
            // The distance must exceed 60, not just reach it: a press at 500 dismisses from 561
            // on.
            if (m_dragStartY >= 0 &&
                int(static_cast<QMouseEvent *>(event)->globalPosition().y()) - m_dragStartY > kDragToDismiss) {
                m_dragStartY = -1;
                finish(dismissed);
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_dragStartY = -1;
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    // Presses that a widget in the panel ignores travel up to the sheet, so the position decides
    // whether the scrim was hit.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        finish(dismissed);
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(dismissed);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BottomSheet::focusNextPrevChild(bool next)
{
    // Qt passes Tab from a focused child up through its parents, so this override catches it for
    // the controls inside as well.
    return moveFocusWithinSheet(*this, next);
}

void BottomSheet::closeEvent(QCloseEvent *event)
{
    // A hand-over closes the top route this way.
    finish(dismissed);
    QWidget::closeEvent(event);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

} // namespace quendral
