/*
 * Gives callers one shared Haptics object whose pulses do nothing, so they need no null test.
 */
#include "workspace/canvas/haptics.h"

namespace quendral {

namespace {

class NoHaptics final : public Haptics {
public:
    void lightImpact() override {}
    void mediumImpact() override {}
    void selectionClick() override {}
};

} // namespace

Haptics &noHaptics()
{
    static NoHaptics none;
    return none;
}

} // namespace quendral
