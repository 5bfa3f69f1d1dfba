/*
 * Pairs a list, which holds the order, with a hash set, which answers membership quickly; insert
 * and remove change both together, so the two hold the same rectangles.
 */
#pragma once

#include "services/page_rect.h"

#include <QList>
#include <QSet>

namespace quendral {

// A set of rectangles that keeps the order of first insertion.
class OrderedRectSet {
public:
    bool insert(const PageRect &rect)
    {
        // Without this test a repeated rectangle would stand twice in the list.
        if (m_index.contains(rect))
            return false;
        m_index.insert(rect);
        m_order.append(rect);
        return true;
    }

    bool remove(const PageRect &rect)
    {
        if (!m_index.remove(rect))
            return false;
        // Closes the gap in the order; a rectangle inserted again later goes to the end.
        m_order.removeOne(rect);
        return true;
    }

    bool contains(const PageRect &rect) const { return m_index.contains(rect); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QList<PageRect> &values() const { return m_order; }

private:
    QList<PageRect> m_order;
    QSet<PageRect> m_index;
};

} // namespace quendral
