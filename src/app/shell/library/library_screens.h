#pragma once

#include "shell/library/library_ports.h"

namespace quendral {

// Makes the shell's Library tab build a fresh LibraryListScreen on every visit, sharing
// through the hand-overs the factory makes.
void installLibraryScreens(SharerFactory sharer);

} // namespace quendral
