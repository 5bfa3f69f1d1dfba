#include "services/pdf/pdf_page_renderer.h"

#include "services/pdf/pdf_document.h"
#include "services/pdf/poppler_errors.h"

#include <QFile>

#include <ErrorCodes.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

namespace quendral {

namespace {

bool stopDrawingRequested(void *stop)
{
    return static_cast<const std::atomic<bool> *>(stop)->load();
}

// The settings the Qt binding draws with for PdfDocument::load's hints (antialiased text and
// shapes, no hinting, white paper), so a page comes out the same pixel for pixel. Its 32-bit
// pixels give way to 24-bit ones, as pdftoppm draws: the same colours, a quarter fewer bytes to
// clear and blend, and rows the JPEG encoder takes as they are.
std::unique_ptr<SplashOutputDev> makeRenderDevice(PDFDoc &doc)
{
    SplashColor paper;
    paper[0] = paper[1] = paper[2] = 255;
    auto device = std::make_unique<SplashOutputDev>(splashModeRGB8, 4, false, paper, true, splashThinLineDefault, false);
    device->setFontAntialias(true);
    device->setVectorAntialias(true);
    device->setFreeTypeHinting(false, false);
    device->startDoc(&doc);
    return device;
}

} // namespace

PdfPageRenderer::PdfPageRenderer(const QString &path)
{
    keepPopplerGlobals();
    m_doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(path).toStdString()));
    if (!m_doc->isOk())
        throw PdfDocument::openFailure(path, m_doc->getErrorCode() == errEncrypted);
    m_device = makeRenderDevice(*m_doc);
}

PdfPageRenderer::~PdfPageRenderer() = default;

int PdfPageRenderer::pageCount() const
{
    return m_doc->getNumPages();
}

std::optional<QSizeF> PdfPageRenderer::pageSize(int pageNumber) const
{
    const ::Page *page = m_doc->getPage(pageNumber);
    if (!page)
        return std::nullopt;
    const int rotate = page->getRotate();
    if (rotate == 90 || rotate == 270)
        return QSizeF(page->getCropHeight(), page->getCropWidth());
    return QSizeF(page->getCropWidth(), page->getCropHeight());
}

QImage PdfPageRenderer::draw(int pageNumber, double dpi, const QSize &size, const std::atomic<bool> &stop)
{
    // The CropBox, unturned, as the Qt binding draws; the XRef is this renderer's own, so no copy.
    m_doc->displayPageSlice(m_device.get(), pageNumber, dpi, dpi, 0, false, true, false, 0, 0, size.width(),
                            size.height(), &stopDrawingRequested, const_cast<std::atomic<bool> *>(&stop), nullptr,
                            nullptr, false);
    SplashBitmap *bitmap = m_device->getBitmap();
    if (!bitmap || !bitmap->getDataPtr())
        return QImage();
    return QImage(bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(), bitmap->getRowSize(),
                  QImage::Format_RGB888);
}

void PdfPageRenderer::releaseBitmap()
{
    // The device keeps a one-pixel bitmap in its place, and draws the next page on a new one.
    delete m_device->takeBitmap();
}

} // namespace quendral
