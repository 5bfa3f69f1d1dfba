#pragma once

// Plain C++, shared with the Windows sources.

#include <cstdint>
#include <optional>

namespace quendral {

// Windows' "AppsUseLightTheme": 0 asks for a dark title bar, anything else for a light one.
// An unreadable value leaves the title bar alone (nullopt: make no call).
inline std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

// The desktop portal's "color-scheme" in the same terms: 1 (prefer dark) stands for 0, 2 (prefer
// light) for 1; 0 (no preference) and anything else for a missing value.
inline std::optional<std::uint32_t> appsUseLightThemeFromColorScheme(std::optional<std::uint32_t> colorScheme)
{
    if (colorScheme == 1u)
        return 0u;
    if (colorScheme == 2u)
        return 1u;
    return std::nullopt;
}

} // namespace quendral
