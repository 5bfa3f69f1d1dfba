#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>
#include <stdexcept>

namespace quendral {

class PdfWriteException : public std::runtime_error {
public:
    explicit PdfWriteException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The information entries every PDF of this program carries.
inline constexpr char kPdfAuthor[] = "Sovanto AI";
inline constexpr char kPdfCreator[] = "Quendral AI by Sovanto AI";
inline constexpr char kPdfProducer[] = "Quendral AI";

// An image-only PDF on libharu: US Letter pages (612 x 792 pt, no margin), each holding one
// image scaled to fit and centred. Streams are Flate-compressed; JPEG bytes go in as DCT
// untouched. Not thread-safe; one writer per thread.
//
// Information entries keep the order they are set in: setInfoText() first removes an entry of
// the same key, so setting /Producer after the others also drops libharu's own producer
// (which HPDF_New puts first) and moves ours to the end. The program's PDFs set /Author,
// /Creator, (/Title,) /Producer and /CreationDate, in that order.
class ImagePdfWriter {
public:
    static constexpr double pageWidth = 612;
    static constexpr double pageHeight = 792;

    ImagePdfWriter();
    ~ImagePdfWriter();
    ImagePdfWriter(const ImagePdfWriter &) = delete;
    ImagePdfWriter &operator=(const ImagePdfWriter &) = delete;

    bool hasInfo() const;
    // Sets a literal-string entry; the text must be printable ASCII.
    void setInfoText(const char *key, const QByteArray &text);
    // Sets a date entry in the form D:YYYYMMDDHHMMSSZ, in UTC.
    void setInfoDate(const char *key, const QDateTime &when);

    // Raw 8-bit RGB pixels, rows from the top, width * 3 bytes a row without padding.
    void addRgbPage(const QByteArray &rgb, int width, int height);
    // Any decoded image; transparency is flattened onto white.
    void addImagePage(const QImage &image);
    // The bytes of a JPEG or PNG file. A JPEG that viewers show as it is goes in byte for
    // byte; one with an EXIF orientation (which PDF has no way to state) or in CMYK is
    // decoded with the orientation applied and embedded as pixels. PNG goes through
    // libharu's PNG loader. Anything else Qt can decode is embedded as pixels.
    void addImageFilePage(const QByteArray &bytes);

    int pageCount() const { return m_pages; }

    QByteArray save();

private:
    struct Impl;
    void placeOnNewPage(void *image, int width, int height);
    [[noreturn]] void fail(const QString &what) const;

    std::unique_ptr<Impl> d;
    int m_pages = 0;
};

} // namespace quendral
