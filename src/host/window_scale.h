#pragma once

// Plain C++, shared with the Windows sources.

namespace quendral {

struct ScaledWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScaledWindowRect &) const = default;
};

// Origin and size in units of 96 dpi, scaled to a monitor's dpi and truncated toward zero.
inline ScaledWindowRect scaleWindowRect(unsigned dpi, int x, int y, int width, int height)
{
    const double scale = dpi / 96.0;
    return {static_cast<int>(x * scale), static_cast<int>(y * scale), static_cast<int>(width * scale),
            static_cast<int>(height * scale)};
}

// The window's rectangle within a screen's available area: the wanted size, shrunk to the area,
// at the wanted offset from the area's corner, moved back in where that would leave it.
inline ScaledWindowRect fitWindowRect(const ScaledWindowRect &available, int offsetX, int offsetY, int width, int height)
{
    const auto clampTo = [](int value, int low, int high) { return value < low ? low : (value > high ? high : value); };
    ScaledWindowRect placed;
    placed.width = clampTo(width, 1, available.width > 0 ? available.width : width);
    placed.height = clampTo(height, 1, available.height > 0 ? available.height : height);
    placed.x = clampTo(available.x + offsetX, available.x, available.x + available.width - placed.width);
    placed.y = clampTo(available.y + offsetY, available.y, available.y + available.height - placed.height);
    return placed;
}

} // namespace quendral
