#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace quendral {

// A page as the viewer keeps it: JPEG bytes and the pixel size they decode to.
struct RenderedImage {
    QByteArray jpeg;
    int width = 0;
    int height = 0;
};

enum class RenderKind {
    page,      // twice the page's size in points, JPEG quality 90
    thumbnail, // 60 pixels wide, JPEG quality 50
};

// One open file of the viewer.
class ViewerPdf {
public:
    virtual ~ViewerPdf() = default;
    virtual int pageCount() const = 0;
    // Page index counted from 0. No value when the page has no image to give (a page of no
    // size, an image not of the asked size); throws when rendering fails.
    virtual QCoro::Task<std::optional<RenderedImage>> render(int index, RenderKind kind) = 0;
    // Not awaited: a render already running finishes on what it holds.
    virtual void close() = 0;
};

class ViewerRasteriser {
public:
    virtual ~ViewerRasteriser() = default;
    // Throws PdfRenderException when the file cannot be opened or needs a password.
    virtual QCoro::Task<std::shared_ptr<ViewerPdf>> open(QString path) = 0;

    // The pixel size a page of this size in points renders at, before any cap.
    static QSize targetSize(const QSizeF &points, RenderKind kind);
    // Scaled down, aspect kept, to the pixel budget.
    static QSize capped(const QSize &size);
    static constexpr qint64 maxPixels = 40'000'000;
    static constexpr int maxSide = 16384;
};

} // namespace quendral
