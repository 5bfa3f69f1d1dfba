// What the export's removal warning reads from the store.
#include "detection/copilot_bridge.h"

namespace quendral {

int CopilotBridge::removedExportRectCount(int page) const
{
    // The same rectangles getExportRects walks, so a pending rectangle cannot hide a removal
    // the way a difference of two counts would.
    QSet<PageRect> seen;
    const auto set = m_exportRects.constFind(page);
    if (set != m_exportRects.cend()) {
        for (const PageRect &rect : set->values())
            seen.insert(rect);
    }
    for (const PendingRect &p : m_pendingRects.value(page))
        seen.insert(p.rect);
    int removed = 0;
    for (const PageRect &rect : std::as_const(seen)) {
        if (m_removedRectKeys.contains(RectKey{page, rect}))
            ++removed;
    }
    return removed;
}

} // namespace quendral
