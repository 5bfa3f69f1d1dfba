#pragma once

#include <QImage>
#include <QString>

namespace quendral {

// Decodes a JPEG page straight into the pixels the recogniser takes: 8-bit grey for a grey
// JPEG, 8-bit RGB for a colour one, each row written once where Qt's reader would widen it to
// 32 bits first. A null image when this does not read the file (not a JPEG, CMYK, damaged, or
// more than `maxBytes` of pixels): the caller then takes Qt's reader, and its message.
QImage readJpegPage(const QString &path, qint64 maxBytes);

} // namespace quendral
