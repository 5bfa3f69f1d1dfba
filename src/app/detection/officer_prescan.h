#pragma once

#include "detection/ordered_text_set.h"
#include "services/ocr/ocr_result.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace quendral {

// The names of officers and staff that stay readable, found before any name is looked for.
struct OfficerExemptions {
    OrderedTextSet exemptNames;   // full names as they stand in the OCR text
    QSet<QString> exemptWords;    // their words (see nameWordsOf)
    QSet<QString> dispatcherNames;
    QSet<QString> exemptLowerNames() const;
};

struct OfficerPatterns {
    QRegularExpression rankTitle;
    QRegularExpression dispatcher;
    QRegularExpression rosterLine;
    QRegularExpression declaredName;

    QList<QRegularExpression> all() const;
};
const OfficerPatterns &officerPatterns();

// Names after a rank title, names in a sworn-staff roster that share a word with one of those,
// and names in a block declared not subject to redaction. A block runs from its heading to the
// first empty line or the page's end.
OfficerExemptions scanOfficerExemptions(const QList<QList<OcrElement>> &pageLines);

} // namespace quendral
