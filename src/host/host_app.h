#pragma once

#include "channel/binary_messenger.h"

#include <memory>

namespace quendral {

// Installs the host's handlers on its end of the messenger, as the program does before it
// builds the module.
void registerHostChannels(const std::shared_ptr<BinaryMessenger> &messenger);

// The host program: application, channels, window, event loop. Returns the exit code:
// 1 when the window or the module's view cannot be created, otherwise 0.
int runHost(int argc, char **argv);

} // namespace quendral
