#pragma once

#include "services/page_rect.h"
#include "services/redaction.h"
#include "workspace/canvas/canvas_mapping.h"
#include "workspace/canvas/shown_image.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QMenu>

namespace quendral {

class Haptics;
class ManualRedactionCanvasState;
class PageDisplayImages;
class SnackBarHost;

// The page canvas: the page image laid out whole, its black-outs over it, drawing by drag,
// a tap on a rectangle for its remove/restore popover, the undo keys and the page keys. The
// rectangles and their history live in the state, which the workspace owns; this widget only
// keeps the drag in progress.
class ManualRedactionCanvas : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onNextPage; // empty on the last page
        std::function<void()> onPrevPage; // empty on the first page
        std::function<void()> onDoubleTap; // empty in the raw view
    };

    // What a tap hit and what its popover offers: to black it out again when it shows no
    // black (removed, or switched off by a reveal or Clear page), else to take it away.
    struct Popover {
        RedactionId id = 0;
        bool detected = false;
        bool restores = false;
        QString what;
        QString entryText() const { return (restores ? QStringLiteral("Restore ") : QStringLiteral("Remove ")) + what; }
    };

    // images: where the page's decoded copy is kept; the canvas decodes its own when null.
    ManualRedactionCanvas(ManualRedactionCanvasState *state, QString imagePath, QWidget *parent = nullptr,
                          PageDisplayImages *images = nullptr);
    ~ManualRedactionCanvas() override;

    ManualRedactionCanvasState *state() const;
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setSnackBarHost(SnackBarHost *host) { m_snackBars = host; }
    // Fit mode: at most this high (0: no limit, the page's own height for the width).
    void setMaximumPageHeight(int height);

    bool isImageLoaded() const { return m_imageLoaded; }
    QSize imageSize() const { return m_imageSize; }
    CanvasMapping mapping() const;
    std::optional<QRectF> currentRect() const { return m_currentRect; }

    // The badge at the top left, "<shown>/<all> redactions"; empty when the page has no box.
    QString countBadgeText() const;
    // Where the count badge or the drawing badge is drawn, in the band above the page image
    // so that it covers none of the page; empty when none is.
    QRect badgeRect() const;

    // The tap's target, detected rectangles first; none when nothing is hit or no image.
    std::optional<Popover> popoverAt(QPointF canvasPoint) const;
    // The popover's one entry chosen.
    void applyPopover(const Popover &popover);
    QMenu *openPopover() const { return m_menu; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _loadImageDimensions();
    void _takeDecodedImage();
    void _onPanStart(QPointF point);
    void _onPanUpdate(QPointF point);
    void _onPanEnd();
    void _onTapUpRect(QPointF point, QPoint globalPoint);
    void _showRectPopover(const Popover &popover, QPoint globalPoint);
    void _showFeedbackSnackBar(const QString &text);
    bool _handleKeyEvent(QKeyEvent *event);
    void paintBadge(QPainter &painter, const QString &text, const QColor &colour, bool right) const;
    QFont badgeFont() const;
    QRect badgeBox(const QString &text, bool right) const;
    // The band at the top kept for the badges: a canvas with a state has one, badge or not, so
    // the page does not move when the first black-out comes.
    int badgeBand() const;
    Haptics &haptics() const;

    QPointer<ManualRedactionCanvasState> m_state;
    QString m_imagePath;
    Callbacks m_callbacks;
    SnackBarHost *m_snackBars = nullptr;
    int m_maxPageHeight = 0;

    QPointer<PageDisplayImages> m_images;
    ShownImage m_shown; // the page as last drawn, at the box's size
    QSize m_imageSize; // the full decode's upright size
    bool m_imageLoaded = false;

    std::optional<QRectF> m_currentRect;
    std::optional<QPointF> m_dragStart;
    int m_activePointers = 0;
    QPointer<QMenu> m_menu;
};

} // namespace quendral
