#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace quendral {

// The texts one command matched, in the order first found; the reply lists the first few.
class MatchedTexts {
public:
    bool insert(const QString &text)
    {
        if (m_index.contains(text))
            return false;
        m_index.insert(text);
        m_order.append(text);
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
