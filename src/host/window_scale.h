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

} // namespace quendral
