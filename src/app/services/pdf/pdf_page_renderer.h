#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class PDFDoc;
class SplashOutputDev;

namespace quendral {

// A PDF opened in Poppler's core for drawing its pages, the way pdftoppm draws them: one output
// device for every page, so fonts and caches load once, not once a page. Draws what the Qt
// binding draws (antialiased, onto white paper) with the same engine. Core objects are not
// thread-safe: one thread at a time uses a renderer (PdfDocument leases them).
class PdfPageRenderer {
public:
    // Throws PdfRenderException naming the file when Poppler cannot open it or it is locked by
    // a password.
    explicit PdfPageRenderer(const QString &path);
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    int pageCount() const;

    // The CropBox of page pageNumber (counted from 1) in points, turned by /Rotate: what a
    // viewer shows. None when the page cannot be read.
    std::optional<QSizeF> pageSize(int pageNumber) const;

    // Draws the top-left size pixels of the page at dpi; stop is read between drawing steps.
    // The image shows the renderer's own bitmap, kept for the next page of the same size so that
    // no page waits on fresh memory from the kernel: it is valid until the next draw,
    // releaseBitmap or the renderer's end. Its size differs from size when the bitmap could
    // not be had.
    QImage draw(int pageNumber, double dpi, const QSize &size, const std::atomic<bool> &stop);
    // Frees the bitmap while the renderer waits unused.
    void releaseBitmap();

    // The JPEG of a scanned page as the PDF holds it, when the page is nothing but that one
    // picture laid over its whole CropBox, upright, with exactly `size` pixels of 8-bit grey or
    // RGB: drawn at that size it shows those very pixels, so they need not be drawn and encoded
    // again. None for any other page (anything more drawn on it, annotations, a mask, a turn, a
    // colour space or filter of its own, another size).
    std::optional<QByteArray> scanJpeg(int pageNumber, const QSize &size);

private:
    std::unique_ptr<PDFDoc> m_doc;
    std::unique_ptr<SplashOutputDev> m_device;
};

} // namespace quendral
