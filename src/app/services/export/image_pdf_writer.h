#pragma once

#include "page_pipeline.h"
#include "pdf_page_image.h"
#include "pdf_write_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

namespace quendral {

// The information entries every PDF of this program carries.
inline constexpr char kPdfAuthor[] = "Sovanto AI";
inline constexpr char kPdfCreator[] = "Quendral AI by Sovanto AI";
inline constexpr char kPdfProducer[] = "Quendral AI";

// An image-only PDF written by qpdf as a stream: US Letter pages (612 x 792 pt, no margin),
// each holding one image scaled to fit and centred, and nothing else (no text, fonts or
// metadata stream; one revision). Pages are only recipes until the file is written: then a
// bounded pool makes them in parallel and each page's image is written as soon as it and
// the ones before it are done, so memory depends on the pages in flight, not on the length.
//
// Information entries keep the order they are set in; setting a key again moves it to the
// end. The program's PDFs set /Author, /Creator, (/Title,) /Producer and /CreationDate.
class ImagePdfWriter {
public:
    static constexpr double pageWidth = 612;
    static constexpr double pageHeight = 792;
    using PageMaker = PagePipeline::Maker;
    using PageWritten = std::function<void(int pagesWritten)>;

    bool hasInfo() const { return !m_info.isEmpty(); }
    // Sets a literal-string entry; the text must be printable ASCII without parentheses or
    // backslashes.
    void setInfoText(const char *key, const QByteArray &text);
    // Sets a date entry in the form D:YYYYMMDDHHMMSSZ, in UTC.
    void setInfoDate(const char *key, const QDateTime &when);

    // A page whose image the maker gives when the file is written, on a pool thread; what it
    // throws fails the write unchanged. The maker must own what it reads.
    void addPage(PageMaker maker);
    // Any decoded image (transparency flattened onto white).
    void addImagePage(const QImage &image);
    // A JPEG or PNG file, as PdfPageImage::fromImageFile reads it.
    void addImageFilePage(const QString &path);
    int pageCount() const { return int(m_pages.size()); }

    // Called on the writing thread after each page's image has been handed to the file.
    void setPageWritten(PageWritten onPageWritten) { m_pageWritten = std::move(onPageWritten); }
    // Once set, the write stops at the next page with a PdfWriteException.
    void setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled) { m_cancelled = std::move(cancelled); }

    // Writes the whole PDF. Throws PdfWriteException, or what a page maker threw.
    void write(QIODevice &device);
    // Writes to a file that appears under its name only once it is complete.
    void writeFile(const QString &path, QFileDevice::Permissions permissions = {});
    QByteArray save();

private:
    QList<QPair<QByteArray, QByteArray>> m_info;
    QList<PageMaker> m_pages;
    PageWritten m_pageWritten;
    std::shared_ptr<const std::atomic_bool> m_cancelled;
};

} // namespace quendral
