#pragma once

namespace quendral {

// Gives a program started under a debugger without a parent console a console of its own,
// with standard output and error on it.
void AttachDebugConsole();

} // namespace quendral
