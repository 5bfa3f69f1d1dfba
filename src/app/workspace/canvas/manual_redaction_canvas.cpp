/*
 * Shows one page image with its redaction boxes and turns mouse, touch and key input into changes
 * of a ManualRedactionCanvasState. The decoded page from PageDisplayImages fixes the image size;
 * from then on mapping() converts between widget and image coordinates for painting and input
 * alike. While the state is drawing, a left drag becomes a new box; otherwise a click on a box
 * opens a menu that removes or restores it. The state's changed signal repaints the canvas.
 * Without a state the page is still shown, but with no overlay, badge or editing.
 */
#include "workspace/canvas/manual_redaction_canvas.h"

#include "services/log_categories.h"
#include "workspace/canvas/haptics.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/canvas/page_display_images.h"
#include "workspace/canvas/redaction_overlay_painter.h"
#include "workspace/workspace_ports.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

QString quotedOr(const QString &label, const QString &fallback)
{
    return label.isEmpty() ? fallback : QLatin1Char('"') + label + QLatin1Char('"');
}

// Right and bottom edges lie outside, so a point on the border shared by two touching boxes
// belongs to one of them only.
bool contains(const PageRect &r, const QPointF &p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

// Finds the nearest scroll area above the widget that has room to scroll or is marked with the
// pageColumn property. Others are passed over, so the arrow keys can reach an outer one.
QScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            if (area->verticalScrollBar()->maximum() > 0 || area->property("pageColumn").toBool())
                return area;
        }
    }
    return nullptr;
}

} // namespace

ManualRedactionCanvas::ManualRedactionCanvas(ManualRedactionCanvasState *state, QString imagePath, QWidget *parent,
                                             PageDisplayImages *images)
    : QWidget(parent), m_state(state), m_imagePath(std::move(imagePath)), m_images(images)
{
    // Key events arrive only with the focus, which a click on the page gives.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes a layout ask heightForWidth(), so the canvas can keep the page's proportions at
    // whatever width it gets.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_state)
        connect(m_state, &ManualRedactionCanvasState::changed, this, qOverload<>(&QWidget::update));
    _loadImageDimensions();
}

ManualRedactionCanvas::~ManualRedactionCanvas() = default;

ManualRedactionCanvasState *ManualRedactionCanvas::state() const
{
    return m_state.data();
}

Haptics &ManualRedactionCanvas::haptics() const
{
    return noHaptics();
}

void ManualRedactionCanvas::setMaximumPageHeight(int height)
{
    // A height of 0 or less means no limit; heightForWidth() tests for that.
    m_maxPageHeight = height;
    updateGeometry();
}

// Until the image size is known the answer is provisional: the maximum if set, otherwise a square.
// After that it follows the page: at width 600, a page of 1000 by 1400 gives 840 plus the badge
// band. Where the maximum cuts this, mapping() shrinks the page to fit.
int ManualRedactionCanvas::heightForWidth(int width) const
{
    if (!m_imageSize.isValid() || m_imageSize.width() <= 0)
        return m_maxPageHeight > 0 ? m_maxPageHeight : width;
    const int natural = int(double(width) * m_imageSize.height() / m_imageSize.width()) + badgeBand();
    return m_maxPageHeight > 0 ? std::min(natural, m_maxPageHeight) : natural;
}

QSize ManualRedactionCanvas::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void ManualRedactionCanvas::_loadImageDimensions()
{
    // On its own, the canvas decodes its page itself; on the screen, the screen's images
    // decide which pages are held.
    const bool own = !m_images;
    if (own)
        m_images = new PageDisplayImages(0, this);
    // The signals carry a path because a shared store serves other pages too; those are passed
    // over.
    connect(m_images, &PageDisplayImages::decoded, this, [this](const QString &path) {
        if (path == m_imagePath)
            _takeDecodedImage();
    });
    // The image size is kept when the page is released, so the canvas holds its place in the
    // layout and mapping() goes on working. paintEvent() requests the page again when it is
    // needed.
    connect(m_images, &PageDisplayImages::released, this, [this](const QString &path) {
        if (path == m_imagePath)
            m_shown.clear();
    });
    // Comes after the connections, so a decoded signal sent during the request is not missed. A
    // shared store is only read here, since it may hold the page already.
    if (own)
        m_images->request(m_imagePath);
    else
        _takeDecodedImage();
}

// Runs again whenever the page is decoded anew. The layout update and imageLoaded() belong to the
// first time only; later ones just repaint.
void ManualRedactionCanvas::_takeDecodedImage()
{
    const QSize size = m_images->fullSize(m_imagePath);
    // No size means that the page is not decoded yet or that decoding failed; only a failure comes
    // with an error text, and in both cases the canvas stays as it was.
    if (size.isEmpty()) {
        const QString error = m_images->error(m_imagePath);
        if (!error.isEmpty())
            qCWarning(lcWorkspace).noquote() << "Failed to load image dimensions:" << error;
        return;
    }
    const bool first = !m_imageLoaded;
    m_imageSize = size;
    m_imageLoaded = true;
    // Announced to the layout because heightForWidth() now gives the page's real proportions
    // instead of the provisional height.
    if (first)
        updateGeometry();
    update();
    if (first)
        Q_EMIT imageLoaded();
}

// Built from the current widget size on each call, so a resize needs no handling of its own. It is
// invalid until the image size is known, which makes painting and hit tests stop early.
CanvasMapping ManualRedactionCanvas::mapping() const
{
    if (!m_imageLoaded)
        return {};
    return CanvasMapping(QSizeF(size()), m_imageSize, badgeBand());
}

// --- Painting ---

void ManualRedactionCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    const CanvasMapping map = mapping();
    if (!map.isValid())
        return;
    const QImage page = m_images ? m_images->image(m_imagePath) : QImage();
    if (page.isNull()) {
        // Let go while the page was out of view: decoded again now it shows.
        if (m_images)
            m_images->request(m_imagePath);
        painter.fillRect(map.imageArea(), QColor(0xF1, 0xF5, 0xF9));
    } else {
        const QRectF area = map.imageArea();
        const qreal ratio = devicePixelRatioF();
        // Counted in device pixels, so the page stays sharp on a dense screen: an area 300 wide at
        // ratio 2 asks for 600 pixels.
        const QSize device(int(std::lround(area.width() * ratio)), int(std::lround(area.height() * ratio)));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(area, m_shown.forBox(page, device));
    }
    if (!m_state)
        return;
    const bool drawing = m_state->isDrawing();
    // The drag rectangle is passed on only in drawing mode, so a leftover one does not show after
    // the mode has changed.
    paintRedactionOverlay(painter, *m_state, map, drawing ? m_currentRect : std::nullopt);
    if (drawing) {
        paintBadge(painter, QStringLiteral("✎ REDACTING"), QColor(0xEF, 0x44, 0x44), true);
    } else if (const QString badge = countBadgeText(); !badge.isEmpty()) {
        paintBadge(painter, badge, QColor(0x4F, 0x46, 0xE5), false);
    }
}

QString ManualRedactionCanvas::countBadgeText() const
{
    const QList<Redaction> boxes = m_state ? m_state->redactions() : QList<Redaction>();
    if (boxes.isEmpty())
        return {};
    // What the page burns in, of every box it holds, drawn ones too.
    const auto shown = std::count_if(boxes.cbegin(), boxes.cend(), [](const Redaction &r) { return r.isActive(); });
    // Five boxes of which one is inactive read as 4/5.
    return QStringLiteral("%1/%2 redactions").arg(shown).arg(boxes.size());
}

QFont ManualRedactionCanvas::badgeFont() const
{
    QFont bold = font();
    bold.setBold(true);
    // pointSizeF() is -1 for a font set in pixels; the lower bound of 7 covers that case as well
    // as small fonts.
    bold.setPointSizeF(std::max(7.0, bold.pointSizeF() * 0.85));
    return bold;
}

// The band is reserved whenever there is a state, even with no badge to show, so the page does not
// shift when the first box appears. A text height of 14 gives 14 + 8 + 2 * 4 = 30.
int ManualRedactionCanvas::badgeBand() const
{
    constexpr int kBadgeMargin = 4;
    return m_state ? QFontMetrics(badgeFont()).height() + 8 + 2 * kBadgeMargin : 0;
}

// Shared by painting and badgeRect(), so both get the same box. It is centred in the band: a box
// 22 high in a band of 30 starts at 4.
QRect ManualRedactionCanvas::badgeBox(const QString &text, bool right) const
{
    const QFontMetrics metrics(badgeFont());
    const QSize box(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
    return QRect(QPoint(right ? width() - 8 - box.width() : 8, (badgeBand() - box.height()) / 2), box);
}

// Makes the same choice of badge as paintEvent(), so the two have to be changed together.
QRect ManualRedactionCanvas::badgeRect() const
{
    if (!m_state || !mapping().isValid())
        return {};
    if (m_state->isDrawing())
        return badgeBox(QStringLiteral("✎ REDACTING"), true);
    const QString count = countBadgeText();
    return count.isEmpty() ? QRect() : badgeBox(count, false);
}

void ManualRedactionCanvas::paintBadge(QPainter &painter, const QString &text, const QColor &colour, bool right) const
{
    painter.setFont(badgeFont());
    const QRect box = badgeBox(text, right);
    QColor fill = colour;
    fill.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

// --- Drawing ---

void ManualRedactionCanvas::_onPanStart(QPointF point)
{
    if (m_activePointers >= 2)
        return;
    haptics().selectionClick();
    m_dragStart = point;
    // Starts without size, so a press with no movement reaches _onPanEnd() and is refused there as
    // too small.
    m_currentRect = QRectF(point, QSizeF(0, 0));
    update();
}

void ManualRedactionCanvas::_onPanUpdate(QPointF point)
{
    if (!m_dragStart)
        return;
    // Both values are dropped, so further moves of the same drag do nothing until a new press.
    if (m_activePointers >= 2) {
        m_currentRect.reset();
        m_dragStart.reset();
    } else {
        // Dragging up or to the left gives a negative size, which normalized() turns round.
        m_currentRect = QRectF(*m_dragStart, point).normalized();
    }
    update();
}

void ManualRedactionCanvas::_onPanEnd()
{
    // A drag cancelled by a second finger ends here with nothing to add.
    if (!m_currentRect || !m_dragStart || !m_state) {
        m_dragStart.reset();
        m_currentRect.reset();
        update();
        return;
    }
    // The box is kept in image pixels, so it stays on the same part of the page when the canvas
    // changes size.
    const std::optional<PageRect> r = mapping().toImageRect(*m_currentRect);
    if (!r) {
        qCDebug(lcWorkspace).noquote() << "Manual rect rejected (too small or unmapped)";
    } else {
        haptics().mediumImpact();
        m_state->addDrawnRect(*r);
        qCDebug(lcWorkspace).noquote() << QStringLiteral("Manual rect #%1: %2,%3 → %4,%5 (%6x%7px)")
                                              .arg(m_state->drawn().size())
                                              .arg(qint64(r->left))
                                              .arg(qint64(r->top))
                                              .arg(qint64(r->right))
                                              .arg(qint64(r->bottom))
                                              .arg(qint64(r->width()))
                                              .arg(qint64(r->height()));
    }
    m_currentRect.reset();
    m_dragStart.reset();
    update();
}

bool ManualRedactionCanvas::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        int down = 0;
        for (const QEventPoint &point : touch->points()) {
            if (point.state() != QEventPoint::Released)
                ++down;
        }
        // Points already released are not counted, so lifting the last finger brings this to 0; a
        // cancelled sequence is set to 0 whatever its points report.
        m_activePointers = event->type() == QEvent::TouchCancel ? 0 : down;
        // A second finger ends the drawing under way.
        if (m_activePointers >= 2 && m_dragStart)
            _onPanUpdate(m_currentRect ? m_currentRect->bottomRight() : *m_dragStart);
        // Not accepted: Qt then synthesises the mouse events that do the drawing.
        event->ignore();
        return false;
    }
    default:
        return QWidget::event(event);
    }
}

// Consumed only in drawing mode. Other presses go to the base class, which ignores them, so the
// widgets around the page can use them.
void ManualRedactionCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_imageLoaded || !m_state) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_state->isDrawing()) {
        _onPanStart(event->position());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ManualRedactionCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_state && m_state->isDrawing() && m_dragStart) {
        _onPanUpdate(event->position());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ManualRedactionCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_imageLoaded || !m_state) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_state->isDrawing()) {
        _onPanEnd();
        event->accept();
        return;
    }
    // Outside drawing mode the release alone decides the tap, by the point where the button came
    // up.
    _onTapUpRect(event->position(), event->globalPosition().toPoint());
    // Passed on, so the pager under the page still sees the click.
    QWidget::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so no drag begins here; the release that follows
// still goes to mouseReleaseEvent().
void ManualRedactionCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_callbacks.onDoubleTap)
        m_callbacks.onDoubleTap();
    event->accept();
}

// --- Taps and the popover ---

std::optional<ManualRedactionCanvas::Popover> ManualRedactionCanvas::popoverAt(QPointF canvasPoint) const
{
    if (!m_state)
        return std::nullopt;
    const std::optional<QPointF> p = mapping().toImagePoint(canvasPoint);
    if (!p)
        return std::nullopt;
    // Detected boxes are hit first, though drawn ones are painted over them.
    for (const bool detected : {true, false}) {
        const QList<Redaction> boxes = detected ? m_state->detected() : m_state->drawn();
        // Searched from the back, so where boxes overlap the last one in the list is taken.
        for (qsizetype i = boxes.size() - 1; i >= 0; --i) {
            if (!contains(boxes[i].rect, *p))
                continue;
            Popover popover;
            popover.id = boxes[i].id;
            popover.detected = detected;
            // An inactive box is offered for restoring, an active one for removal.
            popover.restores = !boxes[i].isActive();
            popover.what = detected ? quotedOr(boxes[i].text, QStringLiteral("item")) : QStringLiteral("drawn box");
            return popover;
        }
    }
    return std::nullopt;
}

void ManualRedactionCanvas::_onTapUpRect(QPointF point, QPoint globalPoint)
{
    if (!m_state || m_state->isDrawing())
        return;
    if (m_state->redactions().isEmpty())
        return;
    const std::optional<Popover> popover = popoverAt(point);
    // A click beside the boxes opens nothing and gives no haptic pulse.
    if (!popover)
        return;
    haptics().lightImpact();
    _showRectPopover(*popover, globalPoint);
}

void ManualRedactionCanvas::_showRectPopover(const Popover &popover, QPoint globalPoint)
{
    if (width() <= 0 || height() <= 0)
        return;
    // popup() below does not block, so a second tap can come while the first menu is still open.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    // The menu deletes itself on closing; without this, one would pile up under the canvas for
    // each tap.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A menu label would take a single & as a mnemonic.
    QString text = popover.entryText();
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction *entry = menu->addAction(text);
    // Captured by value, as the choice comes after this call has returned. It names the box by id
    // rather than by position, so the lists may change while the menu is open.
    connect(entry, &QAction::triggered, this, [this, popover] { applyPopover(popover); });
    m_menu = menu;
    menu->popup(globalPoint);
}

// Acts on what the menu offered when it was opened: restores tells which way to go, and the same
// flag words the message.
void ManualRedactionCanvas::applyPopover(const Popover &popover)
{
    if (!m_state)
        return;
    if (popover.restores)
        m_state->restore(popover.id);
    else
        m_state->remove(popover.id);
    update();
    _showFeedbackSnackBar((popover.restores ? QStringLiteral("Restored ") : QStringLiteral("Removed ")) + popover.what);
}

void ManualRedactionCanvas::_showFeedbackSnackBar(const QString &text)
{
    if (!m_snackBars)
        return;
    // Older messages are cleared first, so after several quick changes the latest one is shown.
    m_snackBars->clearSnackBars();
    m_snackBars->showSnackBar(text, std::chrono::milliseconds(3000), true);
}

// --- Keys ---

void ManualRedactionCanvas::keyPressEvent(QKeyEvent *event)
{
    if (_handleKeyEvent(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Returns whether the key was used; keyPressEvent() gives the others to the base class, from where
// they can reach the parent widgets.
bool ManualRedactionCanvas::_handleKeyEvent(QKeyEvent *event)
{
    // Auto-repeat is refused, so holding a key down takes a single step: one undo, one scroll or
    // one page.
    if (event->isAutoRepeat() || !m_state)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Z:
        if (!command)
            return false;
        // The document's history, whichever page this is; a step out of sight is told.
        if (const QString told = modifiers & Qt::ShiftModifier ? m_state->redo() : m_state->undo(); !told.isEmpty())
            _showFeedbackSnackBar(told);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QScrollArea *area = enclosingScrollArea(this);
        // With nothing to scroll the arrow key counts as unused and is passed on.
        if (!area)
            return false;
        QScrollBar *bar = area->verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + (event->key() == Qt::Key_Up ? -80 : 80), bar->minimum(), bar->maximum()));
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        if (m_callbacks.onPrevPage)
            m_callbacks.onPrevPage();
        // Counts as used even without a callback, so the key does not travel on to a scroll area
        // around the page.
        return true;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        if (m_callbacks.onNextPage)
            m_callbacks.onNextPage();
        return true;
    default:
        return false;
    }
}

} // namespace quendral
