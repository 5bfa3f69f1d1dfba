#pragma once

namespace quendral {

enum class WorkspaceView {
    dashboard,
    rawWithoutToolbar, // intake or scan running before results exist
    rawWithToolbar,
    results,
};

// Which view shows: a pure function of the page images, the processing flag, and whether a
// scan ran and left results.
constexpr WorkspaceView chooseWorkspaceView(bool hasPageImages, bool isProcessing, bool hasScanned,
                                            bool hasScannedPages)
{
    if (!hasPageImages && !isProcessing)
        return WorkspaceView::dashboard;
    if (hasScanned && hasScannedPages)
        return WorkspaceView::results;
    return isProcessing ? WorkspaceView::rawWithoutToolbar : WorkspaceView::rawWithToolbar;
}

} // namespace quendral
