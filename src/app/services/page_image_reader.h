#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace quendral {

// Reads a page image the one way every reader of page images does: the format judged by the
// file's content (PNG or JPEG only, whatever its name says), EXIF orientation applied, and
// never more pixels than a page may have, so a broken file or an image bomb is refused with a
// readable reason instead of being handed on.
struct PageImageRead {
    QImage image;  // null when refused
    QString error; // the reason when refused
    // Whether the file's pixels already stand upright (no EXIF orientation had to be applied),
    // so its bytes show the page as `image` does.
    bool upright = true;
    bool ok() const { return !image.isNull(); }
};

PageImageRead readPageImage(const QString &path);
// The same for a file's bytes already in memory.
PageImageRead readPageImageData(const QByteArray &bytes);

// The same, decoded straight to at most maxWidth pixels across (upright; a JPEG is decoded at
// the reduced size, not shrunk afterwards) for showing the page; fullSize gets the upright
// size of the whole image.
PageImageRead readPageImageScaled(const QString &path, int maxWidth, QSize *fullSize);

// The upright pixel size from the file's header alone, with the same checks except decoding;
// an empty size and the reason when refused.
QSize readPageImageSize(const QString &path, QString *error = nullptr);

} // namespace quendral
