/*
 * Completes a copy of the dependencies, leaving the original untouched: null library and
 * rasteriser fields get defaults, and the sharer stays as given.
 */
#include "shell/library/library_screen_dependencies.h"

#include "shell/library/poppler_viewer_rasteriser.h"

namespace quendral {

LibraryScreenDependencies LibraryScreenDependencies::filled() const
{
    LibraryScreenDependencies out = *this;
    if (!out.library)
        out.library = &LibraryService::instance();
    if (!out.rasteriser)
        out.rasteriser = std::make_shared<PopplerViewerRasteriser>();
    return out;
}

} // namespace quendral
