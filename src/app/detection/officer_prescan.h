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

// The same a page of one step at a time, so that a caller on the UI thread can yield between.
class OfficerPrescan {
public:
    explicit OfficerPrescan(QList<QList<OcrElement>> pageLines);
    // Does the next piece; false once nothing is left.
    bool step();
    const OfficerExemptions &found() const { return m_found; }

private:
    QList<QList<OcrElement>> m_pageLines;
    qsizetype m_step = 0;
    qsizetype m_page = 0;
    OfficerExemptions m_found;
};

} // namespace quendral
