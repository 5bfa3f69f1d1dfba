#include "image_pdf_writer.h"

#include "base/checked_save.h"

#include <QBuffer>
#include <QSaveFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace quendral {

namespace {

class DevicePipeline final : public Pipeline {
public:
    explicit DevicePipeline(QIODevice &device) : Pipeline("quendral pdf output", nullptr), m_device(device) {}

    void write(unsigned char const *data, size_t length) override
    {
        while (length > 0) {
            const qint64 written = m_device.write(reinterpret_cast<const char *>(data), qint64(length));
            if (written <= 0)
                throw PdfWriteException(QStringLiteral("Cannot write the PDF: %1").arg(m_device.errorString()));
            data += written;
            length -= size_t(written);
        }
    }
    void finish() override {}

private:
    QIODevice &m_device;
};

// qpdf writes the keys of a dictionary sorted; this puts the information entries back in
// the order they were set. It only moves entries within the dictionary, which keeps every
// length and so every offset of the file.
class InfoOrderPipeline final : public Pipeline {
public:
    InfoOrderPipeline(Pipeline *next, QList<QByteArray> entries)
        : Pipeline("quendral info order", next), m_entries(std::move(entries)), m_done(m_entries.isEmpty())
    {
    }

    void write(unsigned char const *data, size_t length) override
    {
        if (m_done) {
            getNext()->write(data, length);
            return;
        }
        m_head.append(reinterpret_cast<const char *>(data), qsizetype(length));
        reorder();
        // The information dictionary is among the first objects written.
        if (!m_done && m_head.size() > headLimit)
            throw PdfWriteException(QStringLiteral("Cannot order the information entries of the PDF."));
    }

    void finish() override
    {
        if (!m_done)
            throw PdfWriteException(QStringLiteral("Cannot order the information entries of the PDF."));
        getNext()->finish();
    }

private:
    static constexpr qsizetype headLimit = 1 << 16;

    void reorder()
    {
        qsizetype start = m_head.size();
        qsizetype end = 0;
        qsizetype joined = qsizetype(m_entries.size()) - 1;
        for (const QByteArray &entry : std::as_const(m_entries)) {
            const qsizetype at = m_head.indexOf(entry);
            if (at < 0)
                return;
            start = std::min(start, at);
            end = std::max(end, at + entry.size());
            joined += entry.size();
        }
        // The entries must stand together, one space apart, for the move to keep the length.
        if (end - start != joined)
            throw PdfWriteException(QStringLiteral("Cannot order the information entries of the PDF."));
        m_head.replace(start, end - start, m_entries.join(' '));
        m_done = true;
        getNext()->write(reinterpret_cast<const unsigned char *>(m_head.constData()), size_t(m_head.size()));
        m_head.clear();
    }

    QList<QByteArray> m_entries;
    QByteArray m_head;
    bool m_done;
};

QByteArray number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// The content of a page: its image scaled uniformly to the largest size that fits, centred.
std::string placement(int width, int height)
{
    const double scale = std::min(ImagePdfWriter::pageWidth / width, ImagePdfWriter::pageHeight / height);
    const double drawnWidth = width * scale;
    const double drawnHeight = height * scale;
    const QByteArray content = "q " + number(drawnWidth) + " 0 0 " + number(drawnHeight) + ' '
                               + number((ImagePdfWriter::pageWidth - drawnWidth) / 2) + ' '
                               + number((ImagePdfWriter::pageHeight - drawnHeight) / 2) + " cm /Im0 Do Q\n";
    return content.toStdString();
}

void describe(QPDFObjectHandle image, const PdfPageImage &page)
{
    QPDFObjectHandle dict = image.getDict();
    const bool grey = page.colours != PdfPageImage::Colours::rgb;
    const int bits = page.colours == PdfPageImage::Colours::bilevel ? 1 : 8;
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(page.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(page.height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(grey ? "/DeviceGray" : "/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
    if (page.encoding == PdfPageImage::Encoding::dct) {
        dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
        return;
    }
    dict.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
    parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
    parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(grey ? 1 : 3));
    parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
    parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(page.width));
    dict.replaceKey("/DecodeParms", parms);
}

// What the stream data providers share while qpdf writes: the pages taken from the pipeline
// and not yet written. qpdf writes a page's content stream and its image one after the
// other and in page order, and asks for a stream's data just before it writes the stream's
// dictionary, so the image's dictionary can still be filled in from the page made for it.
class PageStreams {
public:
    PageStreams(PagePipeline &pipeline, ImagePdfWriter::PageWritten written)
        : m_pipeline(pipeline), m_written(std::move(written))
    {
    }

    std::vector<QPDFObjectHandle> images;

    std::string content(int index) { return placement(page(index).width, page(index).height); }

    void pipeImage(int index, Pipeline *out)
    {
        const PdfPageImage &made = page(index);
        for (const QByteArray &piece : made.data)
            out->write(reinterpret_cast<const unsigned char *>(piece.constData()), size_t(piece.size()));
        out->finish();
        // Earlier pages are written by now; this one stays should qpdf ask again.
        m_taken.erase(m_taken.begin(), m_taken.lower_bound(index));
        if (m_written)
            m_written(index + 1);
    }

    std::exception_ptr error() const { return m_error; }

private:
    const PdfPageImage &page(int index)
    {
        if (m_error)
            std::rethrow_exception(m_error);
        try {
            while (m_next <= index) {
                PdfPageImage made = m_pipeline.take(m_next);
                describe(images.at(std::size_t(m_next)), made);
                m_taken.emplace(m_next, std::move(made));
                ++m_next;
            }
            const auto found = m_taken.find(index);
            if (found == m_taken.end())
                throw PdfWriteException(QStringLiteral("Page %1 was asked for after it was written.").arg(index + 1));
            return found->second;
        } catch (...) {
            m_error = std::current_exception();
            throw;
        }
    }

    PagePipeline &m_pipeline;
    ImagePdfWriter::PageWritten m_written;
    std::map<int, PdfPageImage> m_taken;
    int m_next = 0;
    std::exception_ptr m_error;
};

QPDFObjectHandle providedStream(QPDF &pdf, std::function<void(Pipeline *)> provider)
{
    QPDFObjectHandle stream = pdf.newStream();
    stream.replaceStreamData(std::move(provider), QPDFObjectHandle(), QPDFObjectHandle());
    // The data is final as given: qpdf neither decodes nor compresses it again, and asks once.
    stream.setFilterOnWrite(false);
    return stream;
}

// Page buffers are megabytes each and are made on many threads. glibc raises its mmap threshold
// after such a buffer is freed and then serves the next ones from per-thread heaps, which keep
// what they grew to, so the memory high-water mark of a long export creeps up with the number
// of pages. While an export writes, a fixed low threshold keeps every page buffer mapped on its
// own and handed back when freed. Afterwards the threshold goes where glibc's own adjustment
// takes it for such buffers, so recognition, which makes and frees page buffers all the time,
// does not pay the kernel to map and unmap each of them.
class PageBuffersReturnedAtOnce {
public:
    PageBuffersReturnedAtOnce()
    {
#ifdef __GLIBC__
        std::lock_guard lock(mutex());
        if (writers()++ == 0)
            mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    }
    ~PageBuffersReturnedAtOnce()
    {
#ifdef __GLIBC__
        std::lock_guard lock(mutex());
        if (--writers() == 0)
            mallopt(M_MMAP_THRESHOLD, int(4 * 1024 * 1024 * sizeof(long)));
#endif
    }
    PageBuffersReturnedAtOnce(const PageBuffersReturnedAtOnce &) = delete;
    PageBuffersReturnedAtOnce &operator=(const PageBuffersReturnedAtOnce &) = delete;

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static int &writers()
    {
        static int n = 0;
        return n;
    }
};

} // namespace

void ImagePdfWriter::setInfoText(const char *key, const QByteArray &text)
{
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E || c == '(' || c == ')' || c == '\\')
            throw PdfWriteException(QStringLiteral("The entry /%1 has a character it cannot hold.").arg(QLatin1String(key)));
    }
    m_info.removeIf([key](const auto &entry) { return entry.first == key; });
    m_info.append({QByteArray(key), text});
}

void ImagePdfWriter::setInfoDate(const char *key, const QDateTime &when)
{
    setInfoText(key, "D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z");
}

void ImagePdfWriter::addPage(PageMaker maker) { m_pages.append(std::move(maker)); }

void ImagePdfWriter::addImagePage(const QImage &image)
{
    addPage([image] { return PdfPageImage::fromPixels(image); });
}

void ImagePdfWriter::addImageFilePage(const QString &path)
{
    addPage([path] { return PdfPageImage::fromImageFile(path); });
}

void ImagePdfWriter::write(QIODevice &device)
{
    const PageBuffersReturnedAtOnce returned;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();

    QList<QByteArray> entries;
    if (!m_info.isEmpty()) {
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        for (const auto &[key, value] : std::as_const(m_info)) {
            info.replaceKey("/" + key.toStdString(), QPDFObjectHandle::newString(value.toStdString()));
            entries.append('/' + key + " (" + value + ')');
        }
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
    }

    PagePipeline pipeline(m_pages, m_cancelled);
    PageStreams streams(pipeline, m_pageWritten);
    QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (int index = 0; index < m_pages.size(); ++index) {
        QPDFObjectHandle image = providedStream(pdf, [&streams, index](Pipeline *out) { streams.pipeImage(index, out); });
        image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        streams.images.push_back(image);
        QPDFObjectHandle content = providedStream(pdf, [&streams, index](Pipeline *out) {
            const std::string text = streams.content(index);
            out->write(reinterpret_cast<const unsigned char *>(text.data()), text.size());
            out->finish();
        });

        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", image);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, pageWidth, pageHeight)));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", content);
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    pages.replaceKey("/Kids", kids);
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(m_pages.size()));

    DevicePipeline sink(device);
    InfoOrderPipeline ordered(&sink, entries);
    try {
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&ordered);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
    } catch (...) {
        // A page's own failure goes out as it was thrown, not as qpdf's wrapping of it.
        if (streams.error())
            std::rethrow_exception(streams.error());
        throw;
    }
}

void ImagePdfWriter::writeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw PdfWriteException(QStringLiteral("Cannot write the PDF file %1: %2").arg(path, out.errorString()));
    if (permissions && !out.setPermissions(permissions)) {
        out.cancelWriting();
        throw PdfWriteException(QStringLiteral("Cannot make the PDF file %1 private: %2").arg(path, out.errorString()));
    }
    try {
        write(out);
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    // The tail still in Qt's buffer only meets a full disk when it is flushed: a bare commit()
    // can rename a short or empty file over the target and report success.
    if (const QString reason = checkedsave::commit(out); !reason.isEmpty())
        throw PdfWriteException(QStringLiteral("Cannot write the PDF file %1: %2").arg(path, reason));
}

QByteArray ImagePdfWriter::save()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

} // namespace quendral
