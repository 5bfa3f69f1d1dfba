#pragma once

#include "shell/library/library_ports.h"
#include "shell/library/viewer_rasteriser.h"

#include <memory>

namespace quendral {

// What both Library screens are built with. Empty fields take the real parts: the process's
// library and the Poppler rasteriser. Without a sharer factory, sharing reports that it is
// not available.
struct LibraryScreenDependencies {
    LibraryService *library = nullptr;
    SharerFactory sharer;
    std::shared_ptr<ViewerRasteriser> rasteriser;

    LibraryScreenDependencies filled() const;
};

} // namespace quendral
