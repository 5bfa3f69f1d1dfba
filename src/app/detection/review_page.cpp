/*
 * Turns a page image and its black-outs into PNG bytes in three steps: read, composite, encode. An
 * unreadable or empty image and a refused composition each return early with their own failure
 * text and no bytes.
 */
#include "detection/review_page.h"

#include "services/export/export_exception.h"
#include "services/export/page_compositor.h"
#include "services/page_image_reader.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace quendral {

ReviewPage composeReviewPage(const QString &imagePath, const QList<Redaction> &blackouts)
{
    QImage composed;
    {
        const PageImageRead read = readPageImage(imagePath);
        if (!read.ok())
            return {{}, QStringLiteral("Cannot read the page image: %1").arg(read.error)};
        const QImage &page = read.image;
        if (page.width() < 1 || page.height() < 1)
            return {{}, QStringLiteral("Invalid image dimensions.")};
        try {
            composed = PageCompositor::composite(page, blackouts);
        } catch (const ExportException &e) {
            return {{}, QStringLiteral("Cannot compose the page: %1").arg(QString::fromUtf8(e.what()))};
        }
    } // the decoded page goes before the encoder needs its memory

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A write that fails midway can leave part of a PNG in the buffer. Clearing it gives the
    // caller an empty `png` beside an empty `failure`, not a cut image.
    if (!writer.write(composed))
        png.clear();
    return {png, {}};
}

} // namespace quendral
