#pragma once

#include "detection/ordered_text_set.h"
#include "services/ocr/ocr_result.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendral {

struct NameCandidatePatterns {
    QRegularExpression capitalised;
    QRegularExpression allCapitals;
    QRegularExpression lineEndFirstName;
    QRegularExpression lineStartLastName;
    QRegularExpression twoCapitalisedWords;
    QRegularExpression fieldValue;
    QRegularExpression cardLabelValue; // a short label as OCR read it, then one capitalised word
    QRegularExpression placeOffice; // "City of", "Mayor of" just before a run
    QRegularExpression closingLine; // "Sincerely,", "Very truly yours,"

    QList<QRegularExpression> all() const;
};
const NameCandidatePatterns &nameCandidatePatterns();

// What the model's names for one page add to the candidates.
struct ModelNamesOutcome {
    int rejected = 0;     // turned down by the relaxed filter
    int kept = 0;         // passed it
    int officerParts = 0; // a lone word of an officer's name, dropped
};
// With the page's text, a name made of short words only ("GAN Se") is kept only where it
// stands whole on the page: the model reads such names out of a card's patterned ground.
ModelNamesOutcome addModelNames(const QStringList &names, const QSet<QString> &exemptWords, OrderedTextSet &candidates,
                                const QString &pageText = {});

// Capitalised and all-capitals word groups of one page's lines, filtered strictly. With the
// page's words, a line is read as its columns: a run never joins two columns.
void addPatternCandidates(const QList<OcrElement> &lines, const QSet<QString> &exemptLowerNames,
                          OrderedTextSet &candidates);
void addPatternCandidates(const QList<OcrElement> &lines, const QList<OcrElement> &words,
                          const QSet<QString> &exemptLowerNames, OrderedTextSet &candidates);
// Whether a word may stand before a name on its line without being text of its own: a title,
// a salutation, an address opener, a role or a name field's label ("To", "Dear", "Name:").
bool isNameLeadIn(const QString &word);

// A known first name ending one line joined to a last name starting the next.
void addSplitLineCandidates(const QList<OcrElement> &lines, const QSet<QString> &exemptLowerNames,
                            OrderedTextSet &candidates);
// Takes out the exempt names and every candidate that holds all words of one of them.
void removeExemptCandidates(const QStringList &exemptNames, OrderedTextSet &candidates);

} // namespace quendral
