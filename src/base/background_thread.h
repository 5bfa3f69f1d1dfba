#pragma once

#include "base_export.h"

namespace quendral {

// Long background work (renders, recognition, export) gives way to the UI thread: the calling
// thread runs below normal priority from now on, so a window with every core busy still gets
// one as soon as it has events to handle. A pool thread keeps it for its later jobs, which are
// background work too. Later calls on the same thread cost nothing.
QUENDRAL_BASE_EXPORT void runAsBackgroundThread();

} // namespace quendral
