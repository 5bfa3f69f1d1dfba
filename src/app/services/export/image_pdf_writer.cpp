#include "image_pdf_writer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>

#include <algorithm>

namespace quendral {

struct ImagePdfWriter::Impl {
    HPDF_Doc doc = nullptr;
};

namespace {

enum class ImageKind { jpeg, png, other };

ImageKind kindOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return ImageKind::jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return ImageKind::png;
    return ImageKind::other;
}

// Walks the segments the way libharu's JPEG loader does and returns the component count of
// the first frame header it accepts, or 0 where libharu would give up.
int jpegComponentsForLibharu(const QByteArray &bytes)
{
    const auto byteAt = [&](qsizetype i) { return quint8(bytes.at(i)); };
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size()) {
        const quint16 tag = quint16(byteAt(pos) << 8 | byteAt(pos + 1));
        const quint16 size = quint16(byteAt(pos + 2) << 8 | byteAt(pos + 3));
        if (tag == 0xFFC0 || tag == 0xFFC1 || tag == 0xFFC2 || tag == 0xFFC9)
            return pos + 9 < bytes.size() ? byteAt(pos + 9) : 0;
        if ((tag & 0xFF00) != 0xFF00 || size < 2)
            return 0;
        pos += 2 + size;
    }
    return 0;
}

QImageIOHandler::Transformations orientationOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.transformation();
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw PdfWriteException(QStringLiteral("Cannot decode the page image: %1").arg(reader.errorString()));
    return image;
}

} // namespace

ImagePdfWriter::ImagePdfWriter() : d(std::make_unique<Impl>())
{
    // No error handler: libharu then reports through return values, and nothing unwinds
    // through its C frames.
    d->doc = HPDF_New(nullptr, nullptr);
    if (!d->doc)
        throw PdfWriteException(QStringLiteral("Cannot create a PDF document."));
    if (HPDF_SetCompressionMode(d->doc, HPDF_COMP_ALL) != HPDF_OK)
        fail(QStringLiteral("setting the compression"));
}

ImagePdfWriter::~ImagePdfWriter()
{
    if (d->doc)
        HPDF_Free(d->doc);
}

void ImagePdfWriter::fail(const QString &what) const
{
    const HPDF_STATUS code = HPDF_GetError(d->doc);
    throw PdfWriteException(
        QStringLiteral("Cannot build the PDF while %1 (libharu error 0x%2).").arg(what).arg(code, 4, 16, QLatin1Char('0')));
}

bool ImagePdfWriter::hasInfo() const { return d->doc->info != nullptr; }

void ImagePdfWriter::setInfoText(const char *key, const QByteArray &text)
{
    if (!hasInfo()) {
        // libharu creates the dictionary on its first attribute; that entry is replaced below.
        if (HPDF_SetInfoAttr(d->doc, HPDF_INFO_PRODUCER, "") != HPDF_OK)
            fail(QStringLiteral("creating the information entries"));
    }
    HPDF_Dict info = d->doc->info;
    // Adding over an existing key would keep its old place; a missing key is no error here.
    HPDF_Dict_RemoveElement(info, key);
    HPDF_ResetError(d->doc);
    HPDF_String value = HPDF_String_New(d->doc->mmgr, text.constData(), nullptr);
    if (!value || HPDF_Dict_Add(info, key, value) != HPDF_OK)
        fail(QStringLiteral("setting /%1").arg(QLatin1String(key)));
}

void ImagePdfWriter::setInfoDate(const char *key, const QDateTime &when)
{
    setInfoText(key, "D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z");
}

void ImagePdfWriter::placeOnNewPage(void *image, int width, int height)
{
    HPDF_Page page = HPDF_AddPage(d->doc);
    if (!page || HPDF_Page_SetWidth(page, pageWidth) != HPDF_OK || HPDF_Page_SetHeight(page, pageHeight) != HPDF_OK)
        fail(QStringLiteral("adding page %1").arg(m_pages + 1));
    const double scale = std::min(pageWidth / width, pageHeight / height);
    const double drawnWidth = width * scale;
    const double drawnHeight = height * scale;
    if (HPDF_Page_DrawImage(page, static_cast<HPDF_Image>(image), HPDF_REAL((pageWidth - drawnWidth) / 2),
                            HPDF_REAL((pageHeight - drawnHeight) / 2), HPDF_REAL(drawnWidth),
                            HPDF_REAL(drawnHeight)) != HPDF_OK)
        fail(QStringLiteral("placing the image of page %1").arg(m_pages + 1));
    ++m_pages;
}

void ImagePdfWriter::addRgbPage(const QByteArray &rgb, int width, int height)
{
    if (width <= 0 || height <= 0 || rgb.size() != qsizetype(width) * height * 3)
        throw PdfWriteException(QStringLiteral("The pixels of page %1 do not match its size.").arg(m_pages + 1));
    HPDF_Image image = HPDF_LoadRawImageFromMem(d->doc, reinterpret_cast<const HPDF_BYTE *>(rgb.constData()),
                                                HPDF_UINT(width), HPDF_UINT(height), HPDF_CS_DEVICE_RGB, 8);
    if (!image)
        fail(QStringLiteral("embedding the pixels of page %1").arg(m_pages + 1));
    placeOnNewPage(image, width, height);
}

void ImagePdfWriter::addImagePage(const QImage &source)
{
    if (source.isNull())
        throw PdfWriteException(QStringLiteral("The image of page %1 is empty.").arg(m_pages + 1));
    QImage flat(source.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    const int rowBytes = flat.width() * 3;
    QByteArray rgb(qsizetype(rowBytes) * flat.height(), Qt::Uninitialized);
    for (int y = 0; y < flat.height(); ++y)
        std::copy_n(flat.constScanLine(y), rowBytes, rgb.data() + qsizetype(y) * rowBytes);
    addRgbPage(rgb, flat.width(), flat.height());
}

void ImagePdfWriter::addImageFilePage(const QByteArray &bytes)
{
    const ImageKind kind = kindOf(bytes);
    const bool upright = orientationOf(bytes) == QImageIOHandler::TransformationNone;
    if (kind == ImageKind::jpeg && upright) {
        const int components = jpegComponentsForLibharu(bytes);
        if (components == 1 || components == 3) {
            HPDF_Image image = HPDF_LoadJpegImageFromMem(
                d->doc, reinterpret_cast<const HPDF_BYTE *>(bytes.constData()), HPDF_UINT(bytes.size()));
            if (!image)
                fail(QStringLiteral("embedding the JPEG of page %1").arg(m_pages + 1));
            placeOnNewPage(image, int(HPDF_Image_GetWidth(image)), int(HPDF_Image_GetHeight(image)));
            return;
        }
    }
    if (kind == ImageKind::png && upright) {
        HPDF_Image image = HPDF_LoadPngImageFromMem(d->doc, reinterpret_cast<const HPDF_BYTE *>(bytes.constData()),
                                                    HPDF_UINT(bytes.size()));
        if (!image)
            fail(QStringLiteral("embedding the PNG of page %1").arg(m_pages + 1));
        placeOnNewPage(image, int(HPDF_Image_GetWidth(image)), int(HPDF_Image_GetHeight(image)));
        return;
    }
    addImagePage(decode(bytes));
}

QByteArray ImagePdfWriter::save()
{
    if (HPDF_SaveToStream(d->doc) != HPDF_OK)
        fail(QStringLiteral("saving"));
    QByteArray out;
    out.reserve(qsizetype(HPDF_GetStreamSize(d->doc)));
    HPDF_BYTE chunk[64 * 1024];
    for (;;) {
        HPDF_UINT32 length = sizeof chunk;
        const HPDF_STATUS status = HPDF_ReadFromStream(d->doc, chunk, &length);
        out.append(reinterpret_cast<const char *>(chunk), qsizetype(length));
        if (status == HPDF_STREAM_EOF)
            break;
        if (status != HPDF_OK)
            fail(QStringLiteral("saving"));
    }
    return out;
}

} // namespace quendral
