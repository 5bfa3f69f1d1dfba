/*
 * Keeps each text in a list for its order and in a hash set for fast lookup; both edits touch the
 * two together, so they stay equal in content.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace quendral {

// A set of texts that keeps the order of first insertion.
class OrderedTextSet {
public:
    bool insert(const QString &text)
    {
        // A text already present keeps its first place.
        if (m_index.contains(text))
            return false;
        m_index.insert(text);
        m_order.append(text);
        return true;
    }

    bool remove(const QString &text)
    {
        // The set is asked first, so an absent text costs no walk through the list.
        if (!m_index.remove(text))
            return false;
        m_order.removeOne(text);
        return true;
    }

    bool contains(const QString &text) const { return m_index.contains(text); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QStringList &values() const { return m_order; }

private:
    QStringList m_order;
    QSet<QString> m_index;
};

} // namespace quendral
