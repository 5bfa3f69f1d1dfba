#pragma once

#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_render_exception.h"
#include "services/temp_folder.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace quendral {

// Turns PDF pages into 300-dpi JPEG page images in the private temporary folder. Opening and
// rendering run in a worker thread, so the UI thread never waits on Poppler. Holds no state
// of its own: each workspace makes its own instance.
class PdfService {
public:
    // Pages past this many pixels at 300 dpi are refused before rendering: Poppler may be
    // granted a multi-gigabyte bitmap and only then run out of memory.
    static constexpr qint64 maxPagePixels = 100'000'000;

    explicit PdfService(TempFolder &tempFolder = TempFolder::instance());

    // Throws PdfRenderException naming the file when Poppler cannot open it or it is locked
    // by a password.
    QCoro::Task<std::shared_ptr<PdfDocument>> openDocument(const QString &path);

    // Renders page pageNumber (counted from 1) and returns the path of the JPEG it wrote.
    // Throws PdfRenderException, or TempFolderError when the file cannot be written. The page
    // is closed on every path; the document stays usable after a failure.
    QCoro::Task<QString> renderPageToImage(std::shared_ptr<PdfDocument> document, int pageNumber);

    // Pixel size of a page of the given size in points at 300 dpi, cut toward zero.
    static QSize pixelSizeAt300Dpi(const QSizeF &points);

private:
    TempFolder m_tempFolder;
};

} // namespace quendral
