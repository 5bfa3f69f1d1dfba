#include "jpeg_page_reader.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace quendral {

namespace {

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1);
}

// Warnings of damaged data go nowhere: the rows that decode are kept, as Qt's reader keeps them.
void silent(j_common_ptr) {}

// Everything libjpeg may jump over lives here, outside the frame that calls setjmp.
struct Decoding {
    jpeg_decompress_struct info{};
    ErrorJump error{};
    QImage image;
};

bool decode(Decoding *d, const uchar *data, qint64 size, qint64 maxBytes)
{
    d->info.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = jumpOut;
    d->error.manager.output_message = silent;
    if (setjmp(d->error.jump))
        return false;
    jpeg_create_decompress(&d->info);
    jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK)
        return false;
    QImage::Format format = QImage::Format_Invalid;
    if (d->info.num_components == 1) {
        d->info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
    } else if (d->info.num_components == 3
               && (d->info.jpeg_color_space == JCS_YCbCr || d->info.jpeg_color_space == JCS_RGB)) {
        d->info.out_color_space = JCS_RGB;
        format = QImage::Format_RGB888;
    } else {
        return false;
    }
    jpeg_calc_output_dimensions(&d->info);
    const qint64 width = d->info.output_width;
    const qint64 height = d->info.output_height;
    if (width <= 0 || height <= 0 || width * height * d->info.output_components > maxBytes)
        return false;
    d->image = QImage(int(width), int(height), format);
    if (d->image.isNull())
        return false;
    jpeg_start_decompress(&d->info);
    // The rows go straight into the image: its lines are just as wide as libjpeg's.
    constexpr int batch = 16;
    JSAMPROW rows[batch];
    while (d->info.output_scanline < d->info.output_height) {
        const int first = int(d->info.output_scanline);
        const int count = std::min(batch, int(height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = d->image.scanLine(first + i);
        jpeg_read_scanlines(&d->info, rows, JDIMENSION(count));
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

} // namespace

QImage readJpegPage(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    // Mapped rather than read: the compressed bytes are not copied either.
    QByteArray bytes;
    const uchar *data = file.map(0, file.size());
    qint64 size = file.size();
    if (!data) {
        bytes = file.readAll();
        data = reinterpret_cast<const uchar *>(bytes.constData());
        size = bytes.size();
    }
    if (size <= 0)
        return {};
    Decoding decoding;
    const bool decoded = decode(&decoding, data, size, maxBytes);
    jpeg_destroy_decompress(&decoding.info);
    return decoded ? std::move(decoding.image) : QImage();
}

} // namespace quendral
