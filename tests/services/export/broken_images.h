#pragma once

#include <QByteArray>
#include <QImage>

namespace quendral::test {

// PNG bytes of the image.
QByteArray pngBytes(const QImage &image);
// A PNG cut off in the middle of its pixel data.
QByteArray truncatedPng(const QImage &image);
// A PNG whose last IDAT chunk has a wrong CRC.
QByteArray badCrcPng(const QImage &image);

} // namespace quendral::test
