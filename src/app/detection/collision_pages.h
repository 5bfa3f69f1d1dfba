#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quendral {

// Officer names that also stand in a civilian's place, each with the pages where they do.
// Names and pages keep the order in which they were found, which the warning follows.
class CollisionPages {
public:
    // Creates the name's entry when missing; a page already there is not added twice.
    void add(const QString &name, int page)
    {
        auto it = m_pages.find(name);
        if (it == m_pages.end()) {
            m_names.append(name);
            it = m_pages.insert(name, {});
        }
        if (!it->contains(page))
            it->append(page);
    }

    bool contains(const QString &name) const { return m_pages.contains(name); }
    bool containsPage(const QString &name, int page) const { return m_pages.value(name).contains(page); }
    QList<int> pages(const QString &name) const { return m_pages.value(name); }
    const QStringList &names() const { return m_names; }
    bool isEmpty() const { return m_names.isEmpty(); }
    qsizetype size() const { return m_names.size(); }
    void clear()
    {
        m_names.clear();
        m_pages.clear();
    }

private:
    QStringList m_names;
    QHash<QString, QList<int>> m_pages;
};

} // namespace quendral
