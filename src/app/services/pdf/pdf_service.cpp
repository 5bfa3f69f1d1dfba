#include "pdf_service.h"

#include "services/log_categories.h"
#include "services/worker_task.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <poppler-qt6.h>

#include <cmath>

namespace quendral {

namespace {

constexpr double kDpi = 300.0;

struct RenderedPage {
    QString path;
    QSize size;
};

QString displayName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

std::shared_ptr<PdfDocument> openInWorker(const QString &path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        throw PdfRenderException(QStringLiteral("Cannot open \"%1\": it is missing or not a readable PDF file.")
                                     .arg(displayName(path)));
    if (document->isLocked())
        throw PdfRenderException(
            QStringLiteral("Cannot open \"%1\": the PDF file is protected by a password.").arg(displayName(path)));
    document->setPaperColor(Qt::white);
    // Poppler-Qt leaves both off; without them text edges come out jagged for OCR.
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    const int pages = document->numPages();
    return std::make_shared<PdfDocument>(path, std::move(document), pages);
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

RenderedPage renderInWorker(const std::shared_ptr<PdfDocument> &document, int pageNumber, const TempFolder &temp)
{
    return document->withDocument([&](const Poppler::Document *poppler) {
        if (!poppler)
            throw PdfRenderException(QStringLiteral("The PDF document is already closed."));
        if (pageNumber < 1 || pageNumber > document->pageCount())
            throw PdfRenderException(QStringLiteral("Page %1 does not exist: the document has %2 page(s).")
                                         .arg(pageNumber)
                                         .arg(document->pageCount()));
        // Closed on every path when it goes out of scope.
        const std::unique_ptr<Poppler::Page> page = poppler->page(pageNumber - 1);
        if (!page)
            throw PdfRenderException(QStringLiteral("Page %1 could not be read.").arg(pageNumber));

        // The CropBox in points, already turned by /Rotate: what a viewer shows.
        const QSizeF points = page->pageSizeF();
        const double width = std::trunc(points.width() * kDpi / 72.0);
        const double height = std::trunc(points.height() * kDpi / 72.0);
        if (!(width * height <= double(PdfService::maxPagePixels)))
            throw PdfRenderException(QStringLiteral("Page %1 is too large to render at 300 dpi.").arg(pageNumber));
        const QSize size = PdfService::pixelSizeAt300Dpi(points);
        if (size.isEmpty())
            throw PdfRenderException(QStringLiteral("Page %1 returned null image.").arg(pageNumber));

        // An explicit slice, because Poppler's own size rounds up (A4 would give 3508 rows).
        const QImage image = page->renderToImage(kDpi, kDpi, 0, 0, size.width(), size.height());
        // Poppler answers a bitmap it cannot allocate with a 1x1 image.
        if (image.isNull() || image.size() != size)
            throw PdfRenderException(QStringLiteral("Page %1 returned null image.").arg(pageNumber));

        const QByteArray jpeg = encodeJpeg(image, pageNumber);
        const QString path =
            temp.writeFile(QStringLiteral("quendral_page_%1_").arg(pageNumber), QStringLiteral(".jpg"), jpeg);
        return RenderedPage{path, size};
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

QCoro::Task<std::shared_ptr<PdfDocument>> PdfService::openDocument(const QString &path)
{
    auto job = [path] { return openInWorker(path); };
    std::shared_ptr<PdfDocument> document = co_await runInWorker(std::move(job));
    qCDebug(lcPdf).noquote() << "PdfService: PDF opened —" << document->pageCount() << "page(s).";
    co_return document;
}

QCoro::Task<QString> PdfService::renderPageToImage(std::shared_ptr<PdfDocument> document, int pageNumber)
{
    if (!document)
        throw PdfRenderException(QStringLiteral("No PDF document is open."));
    const TempFolder temp = m_tempFolder;
    auto job = [document, pageNumber, temp] { return renderInWorker(document, pageNumber, temp); };
    const RenderedPage rendered = co_await runInWorker(std::move(job));
    qCDebug(lcPdf).noquote() << QStringLiteral("PdfService: Page %1 rendered → %2 (%3x%4)")
                                    .arg(pageNumber)
                                    .arg(rendered.path)
                                    .arg(rendered.size.width())
                                    .arg(rendered.size.height());
    co_return rendered.path;
}

} // namespace quendral
