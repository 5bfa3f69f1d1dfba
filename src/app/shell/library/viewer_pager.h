#pragma once

#include "workspace/canvas/shown_image.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QToolButton;

namespace quendral {

class DocumentViewerModel;

// The viewer's pages side by side, one per view: dragged by mouse, touch or trackpad and
// snapped to a page; a jump animates. The current page zooms up to 4x (Ctrl+wheel, pinch,
// trackpad) and keeps its zoom while it stays current. Only the shown pages are decoded.
class ViewerPager : public QWidget {
    Q_OBJECT
public:
    static constexpr int jumpMs = 300;
    static constexpr qreal maxScale = 4.0;

    ViewerPager(DocumentViewerModel &model, QWidget *parent = nullptr);

    double position() const { return m_position; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    qreal scale() const { return m_scale; }
    QToolButton *leftArrow() const { return m_left; }
    QToolButton *rightArrow() const { return m_right; }

    void animateTo(int index);
    // A new file: back to the model's page, unzoomed, nothing decoded.
    void resetPages();
    // The steps of a zoom gesture, also for tests.
    void zoomBy(qreal factor, const QPointF &at);
    void endGesture();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setPosition(double position);
    void snap(double velocity);
    void currentChanged();
    void requestVisible();
    void updateArrows();
    void clampPan();
    QImage decoded(int index);
    QRectF pageBox(int index) const;

    DocumentViewerModel *m_model;
    double m_position = 0;
    QVariantAnimation m_animation;
    qreal m_scale = 1.0;
    QPointF m_pan;
    int m_zoomPage = 0;
    QHash<int, QImage> m_decoded;
    QHash<int, ShownImage> m_shown; // the decoded pages at the size last drawn
    bool m_pressed = false;
    bool m_panning = false;
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    double m_pressPosition = 0;
    QElapsedTimer m_moveTimer;
    double m_velocity = 0;
    QTimer m_gestureEnd;
    QTimer m_scrollSettle;
    QTimer m_spin;
    int m_spinAngle = 0;
    int m_wheelTurn = 0; // wheel angle not yet turned into a page
    QToolButton *m_left;
    QToolButton *m_right;
};

} // namespace quendral
