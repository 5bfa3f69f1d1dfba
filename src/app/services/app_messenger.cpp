/*
 * Keeps one shared messenger in a function-local static: null until set, and replaced by each
 * later set.
 */
#include "app_messenger.h"

namespace quendral {

namespace {
std::shared_ptr<BinaryMessenger> &slot()
{
    static std::shared_ptr<BinaryMessenger> messenger;
    return messenger;
}
} // namespace

void setAppMessenger(std::shared_ptr<BinaryMessenger> messenger) { slot() = std::move(messenger); }

std::shared_ptr<BinaryMessenger> appMessenger() { return slot(); }

} // namespace quendral
