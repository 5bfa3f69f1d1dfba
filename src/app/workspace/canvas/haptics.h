#pragma once

namespace quendral {

// Haptic feedback of the canvas and the dashboard. This desktop has none: noHaptics() is the
// default; tests record the pulses.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void lightImpact() = 0;
    virtual void mediumImpact() = 0;
    virtual void selectionClick() = 0;
};

Haptics &noHaptics();

} // namespace quendral
