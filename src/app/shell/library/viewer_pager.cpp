/*
 * Shows pages side by side, with dragging, flicking, wheel, arrows and zoom. The shared state is
 * m_position, a fractional zero-based page index: 1.5 is halfway between pages 1 and 2. Drags,
 * sideways scrolling and the animation move it through setPosition, which tells the model when
 * another page becomes nearest. Zoom and pan belong to one page, m_zoomPage, and are reset when
 * the current page changes. Painting takes page states and JPEGs from the model and caches the
 * decoded images.
 */
#include "shell/library/viewer_pager.h"

#include "shell/app_theme.h"
#include "shell/library/document_viewer_model.h"
#include "shell/library/library_spinner.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace quendral {

namespace {

QToolButton *arrowButton(const QString &glyph, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(glyph);
    button->setAccessibleName(name);
    // Clicking an arrow leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(36, 56);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,140); color: white; border: none;"
                                         " border-radius: 8px; font-size: 28px; }"));
    return button;
}

} // namespace

ViewerPager::ViewerPager(DocumentViewerModel &model, QWidget *parent) : QWidget(parent), m_model(&model)
{
    setObjectName(QStringLiteral("viewerPager"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setMinimumHeight(120);
    m_left = arrowButton(QStringLiteral("‹"), QStringLiteral("Previous page"), this);
    m_right = arrowButton(QStringLiteral("›"), QStringLiteral("Next page"), this);
    connect(m_left, &QToolButton::clicked, this, [this] { m_model->_prevPage(); });
    connect(m_right, &QToolButton::clicked, this, [this] { m_model->_nextPage(); });

    m_animation.setDuration(jumpMs);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toDouble()); });

    // Zooming with the wheel has no end event, so 250 ms without another step counts as the end.
    m_gestureEnd.setSingleShot(true);
    m_gestureEnd.setInterval(250);
    connect(&m_gestureEnd, &QTimer::timeout, this, &ViewerPager::endGesture);
    // Sideways scrolling likewise ends after a 150 ms pause, and the pager then settles on the
    // nearest page.
    m_scrollSettle.setSingleShot(true);
    m_scrollSettle.setInterval(150);
    connect(&m_scrollSettle, &QTimer::timeout, this, [this] { snap(0); });
    // One timer turns the arcs of all pending pages, at LibrarySpinner's pace.
    m_spin.setInterval(40);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 12) % 360;
        update();
    });

    connect(m_model, &DocumentViewerModel::pageMoveRequested, this, &ViewerPager::animateTo);
    connect(m_model, &DocumentViewerModel::fileLoaded, this, &ViewerPager::resetPages);
    connect(m_model, &DocumentViewerModel::changed, this, [this] {
        updateArrows();
        requestVisible();
        update();
    });
    connect(m_model, &DocumentViewerModel::pageRendered, this, [this](int index) {
        // Both the decoded image and the shrunk copy belong to the earlier render, so the next
        // paint starts from the new one.
        m_decoded.remove(index);
        m_shown.remove(index);
        update();
    });
    resetPages();
}

void ViewerPager::resetPages()
{
    // Stopped first, or its next tick would overwrite the position set below.
    m_animation.stop();
    m_decoded.clear();
    m_shown.clear();
    m_scale = 1.0;
    m_pan = {};
    // Set directly and not through setPosition, since this position comes from the model and needs
    // no report back.
    m_position = m_model->currentPage();
    m_zoomPage = m_model->currentPage();
    updateArrows();
    requestVisible();
    update();
}

void ViewerPager::animateTo(int index)
{
    m_animation.stop();
    // Starts from the present fractional position, so a jump that interrupts another goes on
    // without a leap.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(double(index));
    m_animation.start();
}

void ViewerPager::setPosition(double position)
{
    // An empty document gives 0 here, which keeps the clamp's range valid.
    const double last = std::max(0, m_model->totalPages() - 1);
    m_position = std::clamp(position, 0.0, last);
    const int nearest = int(std::lround(m_position));
    // The model hears of a page as soon as it is nearest, even in mid-slide: at 1.4 that is page
    // 1, at 1.6 page 2.
    if (nearest != m_model->currentPage())
        m_model->pagerSettled(nearest);
    if (m_zoomPage != m_model->currentPage())
        currentChanged();
    update();
}

void ViewerPager::currentChanged()
{
    // The page left behind shows unzoomed when it comes back, so nothing stays locked.
    m_zoomPage = m_model->currentPage();
    m_scale = 1.0;
    m_pan = {};
    m_model->setZoomed(false);
    // Keeps only the current page and its direct neighbours decoded, to bound memory: with page 4
    // current, 3 to 5 stay. erase returns the next entry, so the iterator advances only in the
    // other branch.
    for (auto it = m_decoded.begin(); it != m_decoded.end();) {
        if (std::abs(it.key() - m_zoomPage) > 1) {
            m_shown.remove(it.key());
            it = m_decoded.erase(it);
        }
        else
            ++it;
    }
    requestVisible();
}

void ViewerPager::requestVisible()
{
    // The neighbours are requested before they are needed for a swipe. At the ends this passes -1
    // or the page count, so requestPage has to accept indices outside the document.
    const int current = m_model->currentPage();
    m_model->requestPage(current);
    m_model->requestPage(current + 1);
    m_model->requestPage(current - 1);
}

void ViewerPager::updateArrows()
{
    const int current = m_model->currentPage();
    m_left->setVisible(current > 0);
    m_right->setVisible(current < m_model->totalPages() - 1);
}

void ViewerPager::resizeEvent(QResizeEvent *)
{
    m_left->move(4, (height() - m_left->height()) / 2);
    m_right->move(width() - 4 - m_right->width(), (height() - m_right->height()) / 2);
    // The pan limits depend on the widget's size, so a smaller view may need the page pulled back.
    clampPan();
}

QImage ViewerPager::decoded(int index)
{
    const auto found = m_decoded.constFind(index);
    if (found != m_decoded.constEnd())
        return *found;
    const std::optional<RenderedImage> image = m_model->pageImage(index);
    if (!image || image->jpeg.isEmpty())
        return {};
    const QImage picture = QImage::fromData(image->jpeg, "JPEG");
    // Bytes that don't decode are cached as a null image, so later paints show the failure text
    // without trying again. Missing bytes are not cached and are looked up at each paint.
    m_decoded.insert(index, picture);
    return picture;
}

QRectF ViewerPager::pageBox(int index) const
{
    // At position 1.25 in an 800 pixel view, page 1 starts at -200 and page 2 at 600.
    return QRectF((index - m_position) * width(), 0, width(), height());
}

void ViewerPager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF050506));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool spinning = false;
    // Each page is as wide as the view, so no more than two can show at once. At a whole position
    // the second only touches the edge and is skipped below.
    const int first = int(std::floor(m_position));
    for (int index = first; index <= first + 1; ++index) {
        if (index < 0 || index >= m_model->totalPages())
            continue;
        const QRectF box = pageBox(index);
        if (!box.intersects(rect()))
            continue;
        const DocumentViewerModel::Slot slot = m_model->pageSlot(index);
        if (slot == DocumentViewerModel::Slot::pending) {
            spinning = true;
            painter.setRenderHint(QPainter::Antialiasing);
            LibrarySpinner::paintArc(painter, box, m_spinAngle);
            continue;
        }
        // A failed slot and an undecodable image both end up as a null image and share the message
        // below.
        const QImage image = slot == DocumentViewerModel::Slot::image ? decoded(index) : QImage();
        if (image.isNull()) {
            painter.setPen(theme::muted);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("Page %1 failed to render").arg(index + 1));
            continue;
        }
        // Leaves a margin of at least 8 pixels on each side.
        const QSizeF fitted = QSizeF(image.size()).scaled(box.size() - QSizeF(16, 16), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(box.center());
        painter.save();
        const bool zoomed = index == m_zoomPage && m_scale != 1.0;
        if (zoomed) {
            // Painter transforms apply to the drawing in reverse order: the centre moves to the
            // origin, the page is scaled there, then it goes back with the pan added. The pan is
            // therefore in view pixels, whatever the scale.
            painter.translate(box.center() + m_pan);
            painter.scale(m_scale, m_scale);
            painter.translate(-box.center());
        }
        // Unzoomed, the page is drawn from a copy shrunk to the box, so its letters stay whole.
        const QSize device = (target.size() * devicePixelRatioF()).toSize();
        // device counts physical pixels: a target 400 wide on a 2x display asks for an 800 pixel
        // copy. A zoomed page uses the full image to keep its detail.
        painter.drawImage(target, zoomed ? image : m_shown[index].forBox(image, device));
        painter.restore();
    }
    // Painting itself runs the timer: it starts when a pending page is in view and stops at the
    // first paint without one.
    if (spinning && !m_spin.isActive())
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
}

void ViewerPager::zoomBy(qreal factor, const QPointF &at)
{
    // The negated test refuses NaN as well as zero and negative factors, which would break the
    // division and the clamp below.
    if (m_model->totalPages() == 0 || !(factor > 0))
        return;
    m_zoomPage = m_model->currentPage();
    const qreal next = std::clamp(m_scale * factor, 1.0, maxScale);
    const QPointF centre = rect().center();
    // Keeps the page point under the pointer in place. Zooming from 1 to 2 at 100 pixels right of
    // the centre, with no pan, gives 100 - 2 * 100 = -100, and that point is drawn at 2 * 100 -
    // 100 = 100 again. The ratio next / m_scale is used and not factor, because the clamp may have
    // cut the step short.
    m_pan = at - centre - (next / m_scale) * (at - centre - m_pan);
    m_scale = next;
    clampPan();
    update();
}

void ViewerPager::clampPan()
{
    // Half of what the scaled view box overhangs: 800 pixels wide at scale 2 allows 400 either
    // way. At scale 1 the range is zero, so zooming out fully centres the page.
    const qreal x = (m_scale - 1) * width() / 2;
    const qreal y = (m_scale - 1) * height() / 2;
    m_pan.setX(std::clamp(m_pan.x(), -x, x));
    m_pan.setY(std::clamp(m_pan.y(), -y, y));
}

void ViewerPager::endGesture()
{
    // Reported when a gesture ends and not at each step; a scale of 1.03 left over from a pinch
    // counts as unzoomed for the model.
    m_model->setZoomed(m_scale > 1.05);
}

void ViewerPager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press catches a sliding page where it is; the release then settles it through snap.
    m_animation.stop();
    m_pressed = true;
    // Decided once per press, so a drag doesn't switch between panning and turning pages midway.
    m_panning = m_model->isZoomed() || m_scale > 1.0;
    m_pressPoint = m_lastPoint = event->position();
    m_pressPosition = m_position;
    m_velocity = 0;
    m_moveTimer.start();
}

void ViewerPager::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF point = event->position();
    // At least 1 ms, since two moves within the same millisecond would divide by zero below.
    const qint64 elapsed = std::max<qint64>(1, m_moveTimer.restart());
    if (m_panning) {
        m_pan += point - m_lastPoint;
        clampPan();
        update();
    } else if (!m_model->isZoomed() && width() > 0) {
        // In pixels per millisecond, negative towards the left; only the last move counts for the
        // flick.
        m_velocity = (point.x() - m_lastPoint.x()) / double(elapsed);
        // Measured from the press, not step by step: dragging 200 pixels left from page 1 in an
        // 800 pixel view gives 1.25.
        setPosition(m_pressPosition - (point.x() - m_pressPoint.x()) / width());
    }
    m_lastPoint = point;
}

void ViewerPager::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_panning)
        endGesture();
    else
        snap(m_velocity);
}

void ViewerPager::snap(double velocity)
{
    // A slow release at 1.2 goes back to page 1, while a leftward flick there goes to 2. A
    // rightward flick at 0.8 goes to 0.
    int target = int(std::lround(m_position));
    // A flick turns the page even when it moved less than half a view.
    if (velocity < -0.5)
        target = int(std::floor(m_position)) + 1;
    else if (velocity > 0.5)
        target = int(std::ceil(m_position)) - 1;
    target = std::clamp(target, 0, std::max(0, m_model->totalPages() - 1));
    // A page already in place needs no animation.
    if (std::abs(target - m_position) > 1e-9)
        animateTo(target);
}

void ViewerPager::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // The exponent makes equal turns cancel out: 120 up multiplies by about 1.2 and 120 down
        // divides by the same.
        zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position());
        m_gestureEnd.start();
        event->accept();
        return;
    }
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 4;
    // While zoomed, scrolling moves the page inside the view and turns no pages.
    if (m_model->isZoomed() || m_scale > 1.0) {
        m_pan += delta;
        clampPan();
        update();
        event->accept();
        return;
    }
    // Two-finger sideways scrolling drags the pages as a finger would.
    if (std::abs(delta.x()) > std::abs(delta.y()) && width() > 0) {
        // A running jump would overwrite the scrolled position at its next tick.
        m_animation.stop();
        setPosition(m_position - delta.x() / width());
        // Restarted by each scroll event, so the pager snaps only after the scrolling pauses.
        m_scrollSettle.start();
        event->accept();
        return;
    }
    // A notch of an upright wheel turns one page, as Page Down and Page Up do.
    m_wheelTurn += event->angleDelta().y();
    // Fine-grained wheels send parts of a notch, which add up: four steps of 30 turn one page.
    if (std::abs(m_wheelTurn) >= 120) {
        const int step = m_wheelTurn > 0 ? -1 : 1;
        m_wheelTurn = 0;
        // During a slide, the next notch counts from where the slide will end: a notch on the way
        // from 2 to 3 leads on to 4.
        const int from = isAnimating() ? int(std::lround(m_animation.endValue().toDouble())) : int(std::lround(m_position));
        const int target = std::clamp(from + step, 0, std::max(0, m_model->totalPages() - 1));
        if (target != from)
            animateTo(target);
    }
    event->accept();
}

bool ViewerPager::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last event, so 0.1 enlarges the present scale by a
            // tenth.
            zoomBy(1.0 + gesture->value(), gesture->position());
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            endGesture();
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor is relative to the previous update and not the total, which fits zoomBy
            // multiplying the current scale.
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomBy(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            // A cancelled pinch keeps its scale, so the model has to be told of it as after a
            // finished one.
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
                endGesture();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace quendral
