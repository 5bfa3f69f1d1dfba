#pragma once

#include <QtGlobal>

namespace quendral {

// Every stage that holds a whole page image (rendering, the host's OCR, the stamp scan, the
// canvas and export) agrees on one ceiling, so a page that renders can also be recognised and
// exported. Rendering lowers the resolution of a larger page to stay under it.
inline constexpr qint64 maxPageImagePixels = 60'000'000;

// What Qt's image reader may allocate for one decoded image, in MiB: the largest page at four
// bytes a pixel fits, and an image bomb is refused from its header before any pixel is decoded.
inline constexpr int pageImageAllocationLimitMb = 256;

static_assert(maxPageImagePixels * 4 <= qint64(pageImageAllocationLimitMb) * 1024 * 1024);

} // namespace quendral
