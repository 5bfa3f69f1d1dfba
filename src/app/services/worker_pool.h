#pragma once

class QThreadPool;

namespace quendral {

// The pools the program's own background work runs on, never QThreadPool::globalInstance():
// Qt's raster engine cuts large fills into pieces on the global pool and waits for them on the
// UI thread, so a page render queued there would stall every paint behind it.
//
// Long document work: renders, recognition steps, library and export jobs. Sized to the
// machine.
QThreadPool &workerPool();
// Decoding page images for display: kept apart so a page shows without waiting behind the
// renders of the pages after it.
QThreadPool &displayPool();

} // namespace quendral
