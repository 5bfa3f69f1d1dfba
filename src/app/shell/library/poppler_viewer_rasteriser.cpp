/*
 * Opens PDFs for the viewer and turns single pages into JPEG bytes, large for reading or small for
 * thumbnails. Opening wraps the PDF service's document in a viewer object with its own worker.
 * Each render is a job on that worker: the page size in points gives a target size, which is
 * capped, drawn and encoded. An unusable size or bitmap gives an empty result, while a null
 * document, a bad index or a failed encode throws. Closing goes through the same queue.
 */
#include "shell/library/poppler_viewer_rasteriser.h"

#include "shell/library/serial_worker.h"

#include "services/pdf/pdf_service.h"

#include <QBuffer>
#include <QImageWriter>

#include <poppler-qt6.h>

#include <cmath>

namespace quendral {

namespace {

std::optional<RenderedImage> renderOn(PdfDocument &document, int index, RenderKind kind)
{
    return document.withDocument([&](const Poppler::Document *poppler) -> std::optional<RenderedImage> {
        if (!poppler)
            throw PdfRenderException(QStringLiteral("The PDF document is already closed."));
        if (index < 0 || index >= document.pageCount())
            throw PdfRenderException(QStringLiteral("Page %1 does not exist.").arg(index + 1));
        // Closed on every path when it goes out of scope.
        const std::unique_ptr<Poppler::Page> page = poppler->page(index);
        if (!page)
            throw PdfRenderException(QStringLiteral("Page %1 could not be read.").arg(index + 1));
        const QSizeF points = page->pageSizeF();
        const QSize size = ViewerRasteriser::capped(ViewerRasteriser::targetSize(points, kind));
        if (size.isEmpty())
            return std::nullopt;
        // An explicit slice: Poppler's own size at this resolution may round up a row.
        const double xDpi = 72.0 * size.width() / points.width();
        // A 600 x 800 point page drawn at 1200 x 1600 pixels gets 144 dpi both ways; rounding can
        // make the two values differ slightly.
        const double yDpi = 72.0 * size.height() / points.height();
        const QImage image = page->renderToImage(xDpi, yDpi, 0, 0, size.width(), size.height());
        // Poppler answers a bitmap it cannot allocate with a 1x1 image.
        if (image.isNull() || image.size() != size)
            return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(kind == RenderKind::page ? 90 : 50);
        if (!writer.write(image))
            throw PdfRenderException(writer.errorString());
        return RenderedImage{bytes, size.width(), size.height()};
    });
}

class PopplerViewerPdf : public ViewerPdf {
public:
    explicit PopplerViewerPdf(std::shared_ptr<PdfDocument> document) : m_document(std::move(document)) {}
    // Dropping the viewer object without an explicit close still queues one.
    ~PopplerViewerPdf() override { close(); }

    int pageCount() const override { return m_document->pageCount(); }

    QCoro::Task<std::optional<RenderedImage>> render(int index, RenderKind kind) override
    {
        // The job holds its own reference, so the document outlives this object if that is dropped
        // while the render is queued or running.
        std::shared_ptr<PdfDocument> document = m_document;
        auto job = [document, index, kind] { return renderOn(*document, index, kind); };
        auto rendering = m_worker.run(std::move(job));
        std::optional<RenderedImage> image = co_await std::move(rendering);
        co_return image;
    }

    void close() override
    {
        // A second call, such as the destructor's after an explicit close, queues nothing.
        if (m_closed)
            return;
        m_closed = true;
        // Behind the renders already queued, so the UI thread never waits for one to end.
        std::shared_ptr<PdfDocument> document = m_document;
        m_worker.post([document] { document->close(); });
    }

private:
    std::shared_ptr<PdfDocument> m_document;
    SerialWorker m_worker;
    bool m_closed = false;
};

} // namespace

// Reading pages get two pixels per point, thumbnails a fixed width of 60: 600 x 800 points give
// 1200 x 1600 or 60 x 80.
QSize ViewerRasteriser::targetSize(const QSizeF &points, RenderKind kind)
{
    const double w = points.width();
    const double h = points.height();
    // The negated comparison also refuses NaN, which w <= 0 would let through.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return {};
    double width = kind == RenderKind::page ? std::floor(2 * w) : 60.0;
    double height = kind == RenderKind::page ? std::floor(2 * h) : std::floor(h * 60.0 / w);
    // Kept in range for int; capped() brings it within the budget.
    const double limit = 1e9;
    if (width > limit || height > limit) {
        const double scale = limit / std::max(width, height);
        width = std::floor(width * scale);
        height = std::floor(height * scale);
    }
    // A very wide page can floor to no height: 6000 x 50 points as a thumbnail come to 60 x 0.
    if (width < 1 || height < 1)
        return {};
    return QSize(int(width), int(height));
}

QSize ViewerRasteriser::capped(const QSize &size)
{
    if (size.isEmpty())
        return {};
    const double w = size.width();
    const double h = size.height();
    double scale = 1.0;
    // Scaling both sides multiplies the area by the square of the scale, hence the root: four
    // times the budget gives 0.5.
    if (w * h > double(maxPixels))
        scale = std::sqrt(double(maxPixels) / (w * h));
    scale = std::min({scale, maxSide / w, maxSide / h});
    if (scale >= 1.0)
        return size;
    // Flooring stays within the limits, and the lower bound of 1 keeps a thin strip from
    // vanishing.
    const int width = std::max(1, int(std::floor(w * scale)));
    const int height = std::max(1, int(std::floor(h * scale)));
    return QSize(width, height);
}

QCoro::Task<std::shared_ptr<ViewerPdf>> PopplerViewerRasteriser::open(QString path)
{
    // The service lives in the coroutine's frame, so it stays alive until the awaited opening
    // ends.
    PdfService service;
    auto opening = service.openDocument(path);
    std::shared_ptr<PdfDocument> document = co_await std::move(opening);
    co_return std::make_shared<PopplerViewerPdf>(std::move(document));
}

} // namespace quendral
