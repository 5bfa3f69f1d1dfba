#pragma once

class QWidget;

namespace quendral {

// Moves the keyboard focus to the next (or previous) control inside `sheet`, going round it:
// what lies behind a sheet's scrim takes no keys while the sheet is open. Always true, so Qt
// never moves the focus out of the sheet itself.
bool moveFocusWithinSheet(QWidget &sheet, bool next);

} // namespace quendral
