#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

namespace quendral {

class DocumentViewerModel;

// The band of page thumbnails under the pager: scrolls sideways (wheel, drag), follows the
// current page, and renders only the thumbnails in view. A click goes to that page.
class ThumbnailStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int itemWidth = 48;
    static constexpr int itemGap = 3;
    static constexpr int bandHeight = 72;

    ThumbnailStrip(DocumentViewerModel &model, QWidget *parent = nullptr);

    int offset() const { return m_offset; }
    // The item under a point in the strip, or -1.
    int indexAt(const QPoint &point) const;
    QRect itemRect(int index) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setOffset(int offset);
    void followCurrent();
    void requestVisible();
    int contentWidth() const;

    DocumentViewerModel *m_model;
    QHash<int, QImage> m_decoded;
    int m_offset = 0;
    int m_followed = -1;
    bool m_pressed = false;
    bool m_dragged = false;
    QPoint m_pressPoint;
    int m_pressOffset = 0;
};

} // namespace quendral
