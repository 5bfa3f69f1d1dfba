/*
 * Opaque accent colours for the library's viewer and dialogs, written as 0xAARRGGBB.
 */
#pragma once

#include <QColor>

namespace quendral::library_colours {
inline const QColor amber{0xFFF59E0B};
inline const QColor green{0xFF22C55E};
inline const QColor indigo{0xFF6366F1};
inline const QColor red{0xFFEF4444};
} // namespace quendral::library_colours
