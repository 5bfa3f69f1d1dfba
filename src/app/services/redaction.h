#pragma once

#include "services/page_rect.h"

#include <QString>
#include <QtGlobal>

namespace quendral {

// active: painted black and burnt in; removed: the user took it away (restorable);
// cleared: switched off (revealed, or Clear page) and so neither painted nor burnt in.
enum class RedactionState { active, removed, cleared };

// Names one black-out for as long as its document is open, whatever its rectangle; 0 is none.
using RedactionId = quint64;

// One black-out on one page, detected or drawn. `category` is the tally key and `source`
// "auto" or "manual", both empty while untagged; `angle` is the turn of the box in radians
// about its centre; `text` is the page text it covers, as found (empty for a drawn one).
struct Redaction {
    RedactionId id = 0;
    int page = 0;
    PageRect rect;
    QString category;
    QString source;
    double angle = 0;
    RedactionState state = RedactionState::active;
    QString text;

    bool isActive() const { return state == RedactionState::active; }
    // Drawn by the user rather than found.
    bool isDrawn() const { return source == QLatin1String("manual"); }
};

} // namespace quendral
