#pragma once

#include <QColor>
#include <QPalette>

class QLabel;
class QString;
class QWidget;

namespace quendral {

// The one dark look of the application, derived from indigo; there is no light theme.
namespace theme {
inline const QColor background{0xFF0A0A0B};
inline const QColor navigation{0xFF111114};
inline const QColor surface{0xFF17171C};
inline const QColor primary{0xFF9FA8FF};
inline const QColor outline{0xFF8E8F99};
inline const QColor outlineFaint{0xFF44464F};
inline const QColor muted{0xB3FFFFFF};
inline const QColor splashBackground{0xFF0F0F0F};

QPalette darkPalette();
// The dark palette and the Fusion style for the whole application, so that dialogs, menus, file
// dialogs and sheets, which do not inherit a palette from the window, look like the rest.
void applyToApplication();
// Dark palette, background filled, on the widget and its children.
void applyDark(QWidget *widget);
// A wrapping plain-text label in the given size, weight and colour.
QLabel *plainLabel(const QString &text, int pixelSize, bool bold, const QColor &color, QWidget *parent);
} // namespace theme

} // namespace quendral
