#pragma once

#include "channel/binary_messenger.h"

#include <memory>

namespace quendral {

// The module's end of the messenger, set once by the entry point. Services that talk to the
// host build their channels on it.
void setAppMessenger(std::shared_ptr<BinaryMessenger> messenger);
std::shared_ptr<BinaryMessenger> appMessenger();

} // namespace quendral
