#pragma once

#include "services/page.h"
#include "services/redaction.h"

#include <QList>

namespace quendral {

// One page of an export: the page, its black-outs (the active ones are burnt in), and how
// many black-outs the caller expects on it, so that a page expecting some and given none
// fails the export.
struct ExportPage {
    Page page; // without an image the page is left out
    QList<Redaction> redactions;
    int expectedCount = 0;
};

} // namespace quendral
