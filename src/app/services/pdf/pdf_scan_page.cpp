// PdfPageRenderer::scanJpeg: a scanned page's own JPEG, taken as it stands in the PDF.

#include "services/pdf/pdf_page_renderer.h"

#include <QRegularExpression>

#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace quendral {

namespace {

// Far longer than a content stream that does nothing but draw one picture.
constexpr int kLongestPictureContent = 1024;

// The stream's text when it is short enough to draw one picture and nothing else; none when it
// is longer (a page of drawings is not decompressed twice for this).
std::optional<std::string> shortText(Stream *stream)
{
    std::string text(kLongestPictureContent, '\0');
    stream->reset();
    const int read = stream->doGetChars(kLongestPictureContent, reinterpret_cast<unsigned char *>(text.data()));
    const bool whole = read < kLongestPictureContent || stream->lookChar() == EOF;
    stream->close();
    if (!whole)
        return std::nullopt;
    text.resize(size_t(read));
    return text;
}

// The page's content as one text; empty when it cannot be read or is too long to draw one
// picture alone.
std::string contentOf(::Page &page)
{
    const Object contents = page.getContents();
    std::string text;
    if (contents.isStream()) {
        text = shortText(contents.getStream()).value_or(std::string());
    } else if (contents.isArray()) {
        for (int i = 0; i < contents.arrayGetLength() && text.size() <= size_t(kLongestPictureContent); ++i) {
            const Object part = contents.arrayGet(i);
            const std::optional<std::string> piece = part.isStream() ? shortText(part.getStream()) : std::nullopt;
            if (!piece)
                return {};
            text += *piece + '\n';
        }
    }
    return text.size() <= size_t(kLongestPictureContent) ? text : std::string();
}

bool isName(const Object &object, const char *name)
{
    if (object.isArray())
        return object.arrayGetLength() == 1 && object.arrayGet(0).isName(name);
    return object.isName(name);
}

// Width, height and components of a baseline or progressive JPEG, from its frame header; none
// for one that turns itself (an EXIF orientation), or that is not a JPEG.
struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
};

std::optional<JpegFrame> frameOf(const QByteArray &jpeg)
{
    const auto byte = [&jpeg](qsizetype i) { return i < jpeg.size() ? int(uchar(jpeg[i])) : -1; };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (byte(at) != 0xFF)
            return std::nullopt;
        const int marker = byte(at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        if (length < 2)
            return std::nullopt;
        if (marker == 0xE1 && jpeg.mid(at + 4, 4) == "Exif")
            return std::nullopt;
        // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (byte(at + 4) != 8)
                return std::nullopt;
            return JpegFrame{(byte(at + 7) << 8) | byte(at + 8), (byte(at + 5) << 8) | byte(at + 6), byte(at + 9)};
        }
        if (marker == 0xDA)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

} // namespace

std::optional<QByteArray> PdfPageRenderer::scanJpeg(int pageNumber, const QSize &size)
{
    ::Page *page = m_doc->getPage(pageNumber);
    if (!page || page->getRotate() % 360 != 0)
        return std::nullopt;
    if (const Object annots = page->getAnnotsObject(); annots.isArray() && annots.arrayGetLength() > 0)
        return std::nullopt;
    // Exactly one picture drawn over the whole page: "q w 0 0 h x y cm /Name Do Q".
    static const QRegularExpression onePicture(QStringLiteral(
        R"(^\s*q\s+([-+0-9.]+)\s+0\s+0\s+([-+0-9.]+)\s+([-+0-9.]+)\s+([-+0-9.]+)\s+cm\s+/([^\s/\[\]()<>{}%]+)\s+Do\s+Q\s*$)"));
    const QRegularExpressionMatch drawn = onePicture.match(QString::fromLatin1(contentOf(*page)));
    if (!drawn.hasMatch())
        return std::nullopt;
    const PDFRectangle *crop = page->getCropBox();
    const PDFRectangle *media = page->getMediaBox();
    if (!near(drawn.captured(1).toDouble(), crop->x2 - crop->x1) || !near(drawn.captured(2).toDouble(), crop->y2 - crop->y1) ||
        !near(drawn.captured(3).toDouble(), crop->x1) || !near(drawn.captured(4).toDouble(), crop->y1) ||
        crop->x1 < media->x1 || crop->y1 < media->y1 || crop->x2 > media->x2 || crop->y2 > media->y2)
        return std::nullopt;
    Dict *resources = page->getResourceDict();
    if (!resources)
        return std::nullopt;
    const Object pictures = resources->lookup("XObject");
    if (!pictures.isDict())
        return std::nullopt;
    const Object picture = pictures.dictLookup(drawn.captured(5).toLatin1().constData());
    if (!picture.isStream())
        return std::nullopt;
    const Dict *info = picture.streamGetDict();
    const Object space = info->lookup("ColorSpace");
    const bool grey = space.isName("DeviceGray");
    if (!info->lookup("Subtype").isName("Image") || !isName(info->lookup("Filter"), "DCTDecode") ||
        !(grey || space.isName("DeviceRGB")) || info->lookup("BitsPerComponent").getNumWithDefaultValue(0) != 8 ||
        info->lookup("Width").getNumWithDefaultValue(0) != size.width() ||
        info->lookup("Height").getNumWithDefaultValue(0) != size.height())
        return std::nullopt;
    for (const char *key : {"DecodeParms", "DP", "Decode", "SMask", "Mask", "ImageMask", "OC", "Alternates", "SMaskInData"})
        if (info->hasKey(key))
            return std::nullopt;
    // The JPEG as the stream under the DCT filter gives it (decrypted, when the file is).
    Stream *under = picture.getStream()->getNextStream();
    if (!under)
        return std::nullopt;
    std::string bytes;
    under->fillString(bytes);
    under->close();
    const QByteArray jpeg(bytes.data(), qsizetype(bytes.size()));
    // Whole, to its end marker: a cut-off scan is drawn, and its errors told.
    if (!jpeg.endsWith("\xFF\xD9"))
        return std::nullopt;
    const std::optional<JpegFrame> frame = frameOf(jpeg);
    if (!frame || frame->width != size.width() || frame->height != size.height() || frame->components != (grey ? 1 : 3))
        return std::nullopt;
    return jpeg;
}

} // namespace quendral
