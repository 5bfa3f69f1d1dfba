#pragma once

#include <QList>
#include <QString>

namespace quendral {

// The ticks of the page-selection sheet: one per page, all set when it opens, except the
// pages that cannot be exported (no image): those stay unticked whatever is pressed.
class PageSelectionState {
public:
    explicit PageSelectionState(int pageCount, QList<int> unavailable = {});

    int pageCount() const { return int(_selected.size()); }
    bool isSelected(int page) const { return _selected.value(page); }
    bool isAvailable(int page) const { return page >= 0 && page < _selected.size() && !m_unavailable.contains(page); }
    void setSelected(int page, bool selected);
    void selectAll();
    void selectNone();
    bool _allSelected() const;
    bool _noneSelected() const;
    // "2 of 3 selected"
    QString countLine() const;
    // The ticked pages, ascending.
    QList<int> chosen() const;

private:
    QList<bool> _selected;
    QList<int> m_unavailable;
};

} // namespace quendral
