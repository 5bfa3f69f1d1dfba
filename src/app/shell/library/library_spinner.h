#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace quendral {

// A turning arc in the accent colour; turns only while shown.
class LibrarySpinner : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySpinner(QWidget *parent = nullptr);
    // Draws the arc centred in box; used by painters that hold several spinners.
    static void paintArc(QPainter &painter, const QRectF &box, int angle);
    int angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace quendral
