/*
 * Lays the pages side by side in one row, each as large as the viewport, so page i begins at i
 * times the viewport width and a scroll offset converts to a page and back. Touch swipes run
 * through QScroller, and settle() reads the page from where they come to rest. The wheel and calls
 * by code set m_current themselves and move the row to match. Whichever way the page turns,
 * currentPageChanged is emitted only when the index differs from m_current.
 */
#include "workspace/page_pager.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

#include <cmath>

namespace quendral {

PagePager::PagePager(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_row = new QWidget;
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setWidget(m_row);
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    scroller->setScrollerProperties(properties);
    // Touch only: a mouse gesture holds every press back until it knows the press is no swipe,
    // so a quick drag on a drawing page would draw nothing. The mouse turns pages with the wheel,
    // the keys and the arrows. Grabbed once: each grab registers a recognizer Qt never frees.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    connect(scroller, &QScroller::stateChanged, this, [this, scroller](QScroller::State state) {
        if (state == QScroller::Dragging && m_locked)
            scroller->stop();
        // The scroller comes to rest after a swipe and after an animated scroll alike, so a page
        // turned by hand is recorded here.
        if (state == QScroller::Inactive)
            settle();
    });
}

QWidget *PagePager::pageAt(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

void PagePager::setPages(const QList<QWidget *> &pages)
{
    // takeAt() gives up the layout item but not its widget, so both are deleted here: the old
    // pages end with this call.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_pages.clear();
    for (QWidget *page : pages) {
        m_layout->addWidget(page);
        m_pages.append(page);
    }
    // Stays on the same index where the new set allows it: index 4 with three new pages becomes 2,
    // and an empty set gives 0.
    m_current = std::clamp(m_current, 0, int(qMax<qsizetype>(0, m_pages.size() - 1)));
    layoutPages();
    jumpToPage(m_current);
}

void PagePager::appendPages(const QList<QWidget *> &pages)
{
    for (QWidget *page : pages) {
        m_layout->addWidget(page);
        m_pages.append(page);
    }
    layoutPages();
    horizontalScrollBar()->setValue(m_current * viewport()->width());
}

void PagePager::layoutPages()
{
    const QSize page = viewport()->size();
    for (const QPointer<QWidget> &w : std::as_const(m_pages)) {
        if (w)
            w->setFixedSize(page);
    }
    // The scroll area does not resize the row itself, so it is done here: three pages in a
    // viewport 400 wide make a row of 1200.
    m_row->resize(page.width() * int(m_pages.size()), page.height());
    QList<qreal> snaps;
    for (int i = 0; i < m_pages.size(); ++i)
        snaps.append(qreal(i) * page.width());
    QScroller::scroller(viewport())->setSnapPositionsX(snaps);
}

void PagePager::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutPages();
    // The old offset would now lie between pages: page 2 began at 800 with a width of 400 and
    // begins at 1000 with 500.
    horizontalScrollBar()->setValue(m_current * viewport()->width());
}

void PagePager::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (m_locked)
        return;
    const QPoint delta = event->angleDelta();
    // Either axis turns pages: a mouse wheel moves vertically, a trackpad mostly sideways.
    m_wheelTravel += std::abs(delta.x()) > std::abs(delta.y()) ? -delta.x() : -delta.y();
    const int notch = QWheelEvent::DefaultDeltasPerStep;
    // Small trackpad steps add up until they make a full notch of 120: vertical deltas of -40 turn
    // to the next page on the third. What exceeds the notch is dropped, so one event turns one
    // page at most.
    if (std::abs(m_wheelTravel) < notch)
        return;
    const int step = m_wheelTravel > 0 ? 1 : -1;
    m_wheelTravel = 0;
    animateToPage(m_current + step);
}

void PagePager::setLocked(bool locked)
{
    m_locked = locked;
    if (locked)
        QScroller::scroller(viewport())->stop();
}

void PagePager::animateToPage(int index)
{
    // Ignored and not clamped, so a wheel notch beyond the first or last page does nothing.
    if (index < 0 || index >= m_pages.size())
        return;
    QScroller::scroller(viewport())->scrollTo(QPointF(qreal(index) * viewport()->width(), 0), 300);
    if (index != m_current) {
        // Set while the animation still runs, so settle() finds the index already current at its
        // end and emits nothing more.
        m_current = index;
        Q_EMIT currentPageChanged(index);
    }
}

void PagePager::jumpToPage(int index)
{
    if (m_pages.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_pages.size() - 1));
    horizontalScrollBar()->setValue(index * viewport()->width());
    if (index != m_current) {
        m_current = index;
        Q_EMIT currentPageChanged(index);
    }
}

void PagePager::settle()
{
    const int width = viewport()->width();
    if (width <= 0 || m_pages.isEmpty())
        return;
    // Rounds to the nearest page: an offset of 950 at width 400 is 2.375 pages, which gives index
    // 2.
    const int index = std::clamp(int(std::lround(double(horizontalScrollBar()->value()) / width)), 0,
                                 int(m_pages.size() - 1));
    if (index != m_current) {
        m_current = index;
        Q_EMIT currentPageChanged(index);
    }
}

} // namespace quendral
