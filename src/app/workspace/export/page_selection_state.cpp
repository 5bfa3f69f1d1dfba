/*
 * Holds one tick per page and keeps unavailable pages unticked: a tick is only set after
 * isAvailable() agrees. Indexes start at 0.
 */
#include "workspace/export/page_selection_state.h"

#include <algorithm>

namespace quendral {

PageSelectionState::PageSelectionState(int pageCount, QList<int> unavailable)
    : _selected(pageCount, true), m_unavailable(std::move(unavailable))
{
    // setSelected() ignores indexes out of range, so an unavailable page 7 in a document of 3
    // pages does no harm here.
    for (int page : std::as_const(m_unavailable))
        setSelected(page, false);
}

void PageSelectionState::setSelected(int page, bool selected)
{
    if (page >= 0 && page < _selected.size())
        _selected[page] = selected && isAvailable(page);
}

void PageSelectionState::selectAll()
{
    for (int page = 0; page < _selected.size(); ++page)
        _selected[page] = isAvailable(page);
}

void PageSelectionState::selectNone()
{
    _selected.fill(false);
}

// Unavailable pages do not count against it. If no page is available, this and _noneSelected() are
// both true.
bool PageSelectionState::_allSelected() const
{
    for (int page = 0; page < _selected.size(); ++page) {
        if (isAvailable(page) && !_selected[page])
            return false;
    }
    return true;
}

bool PageSelectionState::_noneSelected() const
{
    return std::none_of(_selected.cbegin(), _selected.cend(), [](bool s) { return s; });
}

QString PageSelectionState::countLine() const
{
    // The total includes unavailable pages: 3 pages with one unavailable start as "2 of 3
    // selected".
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
