#include "pdf_service.h"

#include "channel/page_image_limits.h"
#include "services/log_categories.h"
#include "services/pdf/pdf_page_renderer.h"
#include "services/pdf/poppler_errors.h"
#include "services/worker_task.h"

#include <QBuffer>
#include <QImageWriter>
#include <QVariant>

#include <poppler-qt6.h>

#include <algorithm>

#include <cmath>
#include <cstring>

namespace quendral {

namespace {

constexpr double kDpi = 300.0;

QSize sizeAt(const QSizeF &points, double dpi)
{
    return QSize(int(std::trunc(points.width() * dpi / 72.0)), int(std::trunc(points.height() * dpi / 72.0)));
}

bool fits(const QSize &size)
{
    return qint64(size.width()) * size.height() <= maxPageImagePixels && size.width() <= PdfService::maxPageSide &&
           size.height() <= PdfService::maxPageSide;
}

QByteArray encodeJpeg(const QImage &image, int pageNumber)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    if (!writer.write(image))
        throw PdfRenderException(
            QStringLiteral("Page %1 could not be encoded as JPEG: %2").arg(pageNumber).arg(writer.errorString()));
    return bytes;
}

// Every pixel the same colour.
bool isBlank(const QImage &rendered)
{
    const QImage image =
        rendered.format() == QImage::Format_RGB888 ? rendered : rendered.convertToFormat(QImage::Format_RGB888);
    const uchar *first = image.constScanLine(0);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (std::memcmp(line + 3 * x, first, 3) != 0)
                return false;
    }
    return true;
}

bool stopRequested(const QVariant &closure)
{
    return reinterpret_cast<const std::atomic<bool> *>(closure.value<quintptr>())->load();
}

// The page's text layer in the pixels of its image at `dpi`.
QList<TextLayerWord> textLayerOf(const Poppler::Page &page, double dpi, const QVariant &closure)
{
    const double scale = dpi / 72.0;
    QList<TextLayerWord> words;
    for (const std::unique_ptr<Poppler::TextBox> &box : page.textList(Poppler::Page::Rotate0, &stopRequested, closure)) {
        const QRectF r = box->boundingBox();
        words.append(TextLayerWord{box->text(), PageRect{r.left() * scale, r.top() * scale, r.right() * scale,
                                                         r.bottom() * scale}});
    }
    return words;
}

PdfService::RenderedPage renderInWorker(const std::shared_ptr<PdfDocument> &document, int pageNumber,
                                        const TempFolder &temp)
{
    if (pageNumber < 1 || pageNumber > document->pageCount())
        throw PdfRenderException(QStringLiteral("Page %1 does not exist: the document has %2 page(s).")
                                     .arg(pageNumber)
                                     .arg(document->pageCount()));
    return document->withRenderer([&](PdfPageRenderer *renderer) {
        if (!renderer)
            throw PdfRenderException(QStringLiteral("The PDF document is already closed."));
        // Poppler tells of a damaged page only through its error output.
        const PopplerErrorCount errors;
        const std::optional<QSizeF> points = renderer->pageSize(pageNumber);
        if (!points)
            throw PdfRenderException(QStringLiteral("Page %1 could not be read.").arg(pageNumber));

        const std::optional<PdfService::RenderPlan> plan = PdfService::renderPlan(*points);
        if (!plan)
            throw PdfRenderException(QStringLiteral("Page %1 has an impossible size (%2 × %3 points).")
                                         .arg(pageNumber)
                                         .arg(points->width())
                                         .arg(points->height()));
        if (plan->size.isEmpty())
            throw PdfRenderException(QStringLiteral("Page %1 returned null image.").arg(pageNumber));

        // A scanned page is the picture it holds, at the page's own pixels: its JPEG is the page
        // image as it stands, not drawn and encoded again.
        std::optional<QByteArray> jpeg = renderer->scanJpeg(pageNumber, plan->size);
        const bool drawn = !jpeg;
        if (drawn) {
            // An explicit slice, because Poppler's own size rounds up (A4 would give 3508 rows).
            // Closing the document stops the drawing between its steps.
            const QImage image = renderer->draw(pageNumber, plan->dpi, plan->size, document->stopRequested());
            if (document->isClosed())
                throw PdfRenderException(QStringLiteral("The PDF document was closed while page %1 rendered.").arg(pageNumber));
            // Poppler answers a bitmap it cannot allocate with a 1x1 image.
            if (image.isNull() || image.size() != plan->size)
                throw PdfRenderException(QStringLiteral("Page %1 returned null image.").arg(pageNumber));

            // Errors and nothing drawn: the page failed, however white it looks. Errors and a
            // drawing: the page is kept and marked, since it may show only part of itself.
            if (errors.count() > 0 && isBlank(image))
                throw PdfRenderException(
                    QStringLiteral("Page %1 could not be drawn: the PDF reports errors in its content.").arg(pageNumber));
            jpeg = encodeJpeg(image, pageNumber);
        }
        document->setDrewWithErrors(pageNumber, errors.count() > 0);
        // What the page's own text says, so that what OCR read of it can be checked against it.
        // The text comes through the Qt binding, the drawing through the core: a lease of each.
        document->withDocument([&](const Poppler::Document *poppler) {
            if (!poppler)
                throw PdfRenderException(QStringLiteral("The PDF document is already closed."));
            const QVariant closure = QVariant::fromValue(quintptr(&document->stopRequested()));
            if (const std::unique_ptr<Poppler::Page> page = poppler->page(pageNumber - 1))
                document->setTextLayer(pageNumber, textLayerOf(*page, plan->dpi, closure));
        });

        // The pages from here to the end are about this size: the folder holds them all, or
        // this one goes to the disk folder.
        const QString path = temp.writeFile(QStringLiteral("quendral_page_%1_").arg(pageNumber),
                                            QStringLiteral(".jpg"), *jpeg, document->pageCount() - pageNumber + 1);
        return PdfService::RenderedPage{path, plan->size, plan->dpi, !drawn};
    });
}

} // namespace

PdfService::PdfService(TempFolder &tempFolder) : m_tempFolder(tempFolder) {}

QSize PdfService::pixelSizeAt300Dpi(const QSizeF &points)
{
    const auto cut = [](double pt) {
        const double px = std::trunc(pt * kDpi / 72.0);
        return px >= 1 && px < 1e9 ? int(px) : 0;
    };
    return QSize(cut(points.width()), cut(points.height()));
}

std::optional<PdfService::RenderPlan> PdfService::renderPlan(const QSizeF &points)
{
    const double width = points.width();
    const double height = points.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || width > maxPagePoints ||
        height > maxPagePoints)
        return std::nullopt;
    RenderPlan plan{kDpi, pixelSizeAt300Dpi(points)};
    if (fits(plan.size))
        return plan;
    // The largest resolution under both limits, then down in small steps where cutting the
    // sizes toward zero still leaves one pixel too many.
    const double byArea = std::sqrt(double(maxPageImagePixels) / (width * height)) * 72.0;
    const double bySide = double(maxPageSide) / std::max(width, height) * 72.0;
    double dpi = std::min({kDpi, byArea, bySide});
    QSize size = sizeAt(points, dpi);
    while (!fits(size) && dpi > 0) {
        dpi *= 0.9999;
        size = sizeAt(points, dpi);
    }
    return RenderPlan{dpi, size};
}

QCoro::Task<std::shared_ptr<PdfDocument>> PdfService::openDocument(const QString &path)
{
    auto job = [path] {
        std::unique_ptr<Poppler::Document> poppler = PdfDocument::load(path);
        const int pages = poppler->numPages();
        return std::make_shared<PdfDocument>(path, std::move(poppler), pages);
    };
    std::shared_ptr<PdfDocument> document = co_await runInWorker(std::move(job));
    qCDebug(lcPdf).noquote() << "PdfService: PDF opened —" << document->pageCount() << "page(s).";
    co_return document;
}

QCoro::Task<PdfService::RenderedPage> PdfService::renderPage(std::shared_ptr<PdfDocument> document, int pageNumber)
{
    if (!document)
        throw PdfRenderException(QStringLiteral("No PDF document is open."));
    const TempFolder temp = m_tempFolder;
    auto job = [document, pageNumber, temp] { return renderInWorker(document, pageNumber, temp); };
    const RenderedPage rendered = co_await runInWorker(std::move(job));
    QString line = QStringLiteral("PdfService: Page %1 rendered → %2 (%3x%4)")
                       .arg(pageNumber)
                       .arg(rendered.path)
                       .arg(rendered.size.width())
                       .arg(rendered.size.height());
    if (rendered.dpi < kDpi)
        line += QStringLiteral(" at %1 dpi, the most its size allows").arg(rendered.dpi, 0, 'f', 1);
    if (rendered.scanKept)
        line += QStringLiteral(", the page's own scan");
    qCDebug(lcPdf).noquote() << line;
    co_return rendered;
}

QCoro::Task<QString> PdfService::renderPageToImage(std::shared_ptr<PdfDocument> document, int pageNumber)
{
    QCoro::Task<RenderedPage> rendering = renderPage(std::move(document), pageNumber);
    const RenderedPage rendered = co_await std::move(rendering);
    co_return rendered.path;
}

} // namespace quendral
