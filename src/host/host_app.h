#pragma once

namespace quendral {

// The host program: application, channels, window, event loop. Returns the exit code:
// 1 when the window or the module's view cannot be created, otherwise 0.
int runHost(int argc, char **argv);

} // namespace quendral
