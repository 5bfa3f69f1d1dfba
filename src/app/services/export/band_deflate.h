#pragma once

#include "png_row_filter.h"

#include <QByteArray>
#include <QByteArrayList>

namespace quendral {

struct DeflateSetting {
    int level;
    int strategy;
};

// One zlib stream of an image's filtered rows, made in bands of rows: the calling thread
// deflates bands one after the other, and threads of a shared pool that would otherwise be
// idle take bands beside it, so a page of a short document does not wait on one core. Each
// band starts with the 32 KB before it as its dictionary and ends on a byte boundary, so the
// bands joined are the stream a single deflate would give, but for a few bytes.
// Throws PdfWriteException.
QByteArrayList deflateRows(const PngRowFilter &rows, int height, DeflateSetting setting);

// The bytes of a zlib stream of data, which is not kept.
qint64 deflatedSize(const QByteArray &data, DeflateSetting setting);

} // namespace quendral
