#pragma once

#include "services/redaction.h"

#include <QList>

namespace quendral {

// One exported page as the CSV redaction log sees it: a row for each active black-out. An
// untagged one is written as "unclassified" and "auto" but not counted in the summary, so a
// caller tags what it means to count.
struct RedactionLogPage {
    int page = 1; // counted from 1
    double imageWidth = 1.0;
    double imageHeight = 1.0;
    QList<Redaction> redactions;
};

} // namespace quendral
