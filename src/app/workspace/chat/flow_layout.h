/*
 * Declares a layout that owns its items and gets its height from a trial run of the placing code.
 */
#pragma once

#include <QLayout>
#include <QList>

namespace quendral {

// Items left to right, wrapping onto new rows; its height follows the width it gets.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget *parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    // value() gives null for an index outside the list, as QLayout expects.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Only the width decides where rows wrap, so the rect's height can be 0.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // This is the largest item plus the margins, not the size of a full row.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace quendral
