#include "workspace/export/page_selection_state.h"

#include <algorithm>

namespace quendral {

void PageSelectionState::setSelected(int page, bool selected)
{
    if (page >= 0 && page < _selected.size())
        _selected[page] = selected;
}

void PageSelectionState::selectAll()
{
    _selected.fill(true);
}

void PageSelectionState::selectNone()
{
    _selected.fill(false);
}

bool PageSelectionState::_allSelected() const
{
    return std::all_of(_selected.cbegin(), _selected.cend(), [](bool s) { return s; });
}

bool PageSelectionState::_noneSelected() const
{
    return std::none_of(_selected.cbegin(), _selected.cend(), [](bool s) { return s; });
}

QString PageSelectionState::countLine() const
{
    return QStringLiteral("%1 of %2 selected").arg(chosen().size()).arg(_selected.size());
}

QList<int> PageSelectionState::chosen() const
{
    QList<int> pages;
    for (int i = 0; i < _selected.size(); ++i) {
        if (_selected[i])
            pages.append(i);
    }
    return pages;
}

} // namespace quendral
