#pragma once

#include <QStringList>

class QWidget;

namespace quendral::gui {

// Every text and check mark under `root` below its needed contrast, as painted; empty when all
// can be read.
QStringList faintIn(QWidget *root);
// A top-level window (dialog, menu, file dialog) whose painted background is not the dark theme's,
// or whose brightest or darkest ink is below 4.5:1 against it; empty when it is dark and readable.
QString notDarkAndReadable(QWidget *top);
// Every shown control and text of every shown window that a person cannot see whole: cut by the
// edge of its window or of the screen's available area. Contents that scroll are left out; their
// scroll area is what must be in reach.
QStringList outOfReach();

} // namespace quendral::gui
