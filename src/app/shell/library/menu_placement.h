#pragma once

class QMenu;
class QWidget;

namespace quendral {

// Opens the menu under the button, right-aligned to it and kept inside the window and the
// screen. A tool button's own popup places the menu by a size taken before the menu is
// polished, so the polished, wider menu of a button at the right edge ran past the screen.
void popUpUnder(QMenu *menu, QWidget *button);

} // namespace quendral
