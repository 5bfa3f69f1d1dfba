#pragma once

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTest>
#include <QWidget>

namespace quendral::test {

// Whether `overlay` is what the window paints where it lies: the window's own picture there
// matches the overlay's (inside its rounded corners). An overlay hidden or painted under
// another widget does not match.
inline bool paintedOnTop(QWidget *window, QWidget *overlay)
{
    if (!window || !overlay || !overlay->isVisible() || overlay->width() < 24 || overlay->height() < 12)
        return false;
    const QImage whole = window->grab().toImage();
    const QImage own = overlay->grab().toImage();
    const qreal ratio = whole.devicePixelRatio();
    const QPoint origin = overlay->mapTo(window, QPoint(0, 0));
    const QRect inner = QRect(QPoint(0, 0), overlay->size()).adjusted(10, 4, -10, -4);
    qint64 same = 0;
    qint64 all = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QPoint inWindow((origin.x() + x) * ratio, (origin.y() + y) * ratio);
            if (!whole.rect().contains(inWindow))
                return false;
            const QRgb a = whole.pixel(inWindow);
            const QRgb b = own.pixel(QPoint(x * ratio, y * ratio));
            same += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 24;
            ++all;
        }
    }
    return all > 0 && same >= all * 98 / 100;
}

// Whether the widget looks different holding the keyboard focus than without it.
inline bool focusShows(QWidget *widget)
{
    QWidget *window = widget->window();
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return false;
    window->setFocus(Qt::OtherFocusReason);
    if (widget->hasFocus())
        widget->clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = widget->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return widget->hasFocus() && widget->grab().toImage() != plain;
}

} // namespace quendral::test
