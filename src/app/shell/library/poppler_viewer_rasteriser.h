#pragma once

#include "shell/library/viewer_rasteriser.h"

namespace quendral {

// The viewer's rasteriser on Poppler through the PDF service's document wrapper. Each open
// file renders on its own serial worker, since one Poppler document must not be used by two
// threads at once; the UI thread never waits on a render.
class PopplerViewerRasteriser : public ViewerRasteriser {
public:
    QCoro::Task<std::shared_ptr<ViewerPdf>> open(QString path) override;
};

} // namespace quendral
