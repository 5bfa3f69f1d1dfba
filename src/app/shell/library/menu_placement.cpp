/*
 * Measures the menu once it is polished, lines its right edge up with the button's, then clamps
 * that point to the part of the window that lies on the screen.
 */
#include "shell/library/menu_placement.h"

#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quendral {

void popUpUnder(QMenu *menu, QWidget *button)
{
    menu->ensurePolished();
    menu->adjustSize();
    const QSize size = menu->sizeHint().expandedTo(menu->size());
    const QWidget *window = button->window();
    QRect bounds = button->screen()->availableGeometry();
    bounds &= QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint at = button->mapToGlobal(QPoint(button->width() - size.width(), button->height()));
    // The inner max keeps the upper bound from dropping below the lower, as std::clamp requires; a
    // menu wider than the bounds starts at their left edge.
    at.setX(std::clamp(at.x(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - size.height())));
    menu->popup(at);
}

} // namespace quendral
