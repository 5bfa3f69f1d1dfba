#pragma once

#include "shell/library/library_list_model.h"

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

class QToolButton;

namespace quendral {

// One entry of the Library list as a card. A click opens it; dragging it right to left past
// the threshold shows the red delete band and asks to delete, then it slides back; Delete and
// the context menu's "Delete" ask the same.
class LibraryRowWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 96;
    // Share of the row's width a drag must pass to ask for a deletion.
    static constexpr double swipeThreshold = 0.4;

    LibraryRowWidget(LibraryListModel::Row row, QWidget *parent = nullptr);

    const LibraryListModel::Row &row() const { return m_row; }
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    double swipeOffset() const { return m_offset; }

Q_SIGNALS:
    void openRequested();
    void shareRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setOffset(double offset);

    LibraryListModel::Row m_row;
    QImage m_thumbnail;
    QToolButton *m_share;
    QVariantAnimation m_slideBack;
    double m_offset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
};

} // namespace quendral
