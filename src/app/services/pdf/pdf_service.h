#pragma once

#include "channel/page_image_limits.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_render_exception.h"
#include "base/temp_folder.h"

#include <QCoroTask>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace quendral {

// Turns PDF pages into 300-dpi JPEG page images in the private temporary folder. Opening and
// rendering run in worker threads, so the UI thread never waits on Poppler; several pages of
// one document may render at once. Holds no state of its own: each workspace makes its own
// instance.
class PdfService {
public:
    // No page bitmap is drawn past this: larger pages render at a lower resolution.
    static constexpr qint64 maxPagePixels = maxPageImagePixels;
    // Sides beyond this many points (ten times the largest page a PDF may declare) are taken
    // for a broken file, not a page.
    static constexpr double maxPagePoints = 144'000;
    // Beyond this many pixels a side, JPEG and the painting code stop working.
    static constexpr int maxPageSide = 32'767;

    struct RenderedPage {
        QString path;
        QSize size;
        double dpi = 300;
        bool scanKept = false; // the page's own scan, not drawn (see PdfPageRenderer::scanJpeg)
    };

    explicit PdfService(TempFolder &tempFolder = TempFolder::instance());

    // Throws PdfRenderException naming the file when Poppler cannot open it or it is locked
    // by a password.
    QCoro::Task<std::shared_ptr<PdfDocument>> openDocument(const QString &path);

    // Renders page pageNumber (counted from 1) and returns the path of the JPEG it wrote.
    // Throws PdfRenderException, or TempFolderError when the file cannot be written. The page
    // is closed on every path; the document stays usable after a failure.
    QCoro::Task<QString> renderPageToImage(std::shared_ptr<PdfDocument> document, int pageNumber);
    // The same, with the pixel size and resolution the page was rendered at.
    QCoro::Task<RenderedPage> renderPage(std::shared_ptr<PdfDocument> document, int pageNumber);

    // Pixel size of a page of the given size in points at 300 dpi, cut toward zero.
    static QSize pixelSizeAt300Dpi(const QSizeF &points);

    // The resolution and pixel size a page is rendered at: 300 dpi, or for a page that would
    // then pass maxPageImagePixels or maxPageSide, the highest resolution that stays within
    // both. None for a size no page has (not finite, not positive, past maxPagePoints).
    struct RenderPlan {
        double dpi = 300;
        QSize size;
    };
    static std::optional<RenderPlan> renderPlan(const QSizeF &points);

private:
    TempFolder m_tempFolder;
};

} // namespace quendral
