#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;
class QScroller;

namespace quendral {

// One page per viewport, side by side. Touch drags swipe (QScroller), snapping to a page; a
// wheel notch turns one page; a page change by code animates for 300 ms. Locked, it does not
// swipe or turn by wheel. Mouse drags belong to the page (drawing, taps).
class PagePager : public QScrollArea {
    Q_OBJECT
public:
    explicit PagePager(QWidget *parent = nullptr);

    void setPages(const QList<QWidget *> &pages);
    // Adds pages after the last, leaving those already there and the page in view alone.
    void appendPages(const QList<QWidget *> &pages);
    qsizetype pageCount() const { return m_pages.size(); }
    QWidget *pageAt(int index) const;
    int currentPage() const { return m_current; }
    void animateToPage(int index);
    void jumpToPage(int index);
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

signals:
    void currentPageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void layoutPages();
    void settle();

    QWidget *m_row = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QList<QPointer<QWidget>> m_pages;
    int m_current = 0;
    bool m_locked = false;
    int m_wheelTravel = 0;
};

} // namespace quendral
