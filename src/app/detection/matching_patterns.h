#pragma once

#include <QList>
#include <QRegularExpression>

namespace quendral {

// The fixed patterns of word matching, the label search and the completeness check. Built
// once, on first use, and shared for the life of the process.
struct MatchingPatterns {
    // Word normalisation.
    QRegularExpression _boundaryQuotes;
    QRegularExpression _wordCleanRegex;
    QRegularExpression _nonLetterRegex;
    QRegularExpression possessive;
    // Hit texts are split into pieces at runs of white space and hyphens.
    QRegularExpression spaceOrHyphenRun;
    QRegularExpression digitsOnly;
    // An e-mail domain after its at sign, inside a word.
    QRegularExpression addressDomain;
    // A word that is an amount ("200", "1,250", "245.45"), and one with cents.
    QRegularExpression wholeAmount;
    QRegularExpression amountWithCents;

    // Label search.
    QRegularExpression _licenseLabelRegex;
    QRegularExpression licenseCardLabel;
    QRegularExpression _accountLabelStrictRegex;
    QRegularExpression _accountLabelLooseRegex;
    QRegularExpression _pageHeaderPattern;
    QRegularExpression _valuePattern;
    QRegularExpression _addressLabelRegex;
    QRegularExpression _addressStopRegex;
    QRegularExpression _nonNumericAddressStartRegex;
    QRegularExpression parenthesised;
    QRegularExpression startsWithDigit;
    QRegularExpression capitalsLine;
    // A form's own reference after a label ("See instructions.").
    QRegularExpression formReference;
    // A line that opens with a label of its own, of up to three words ("Phone: 555-0100",
    // "Screening Questionnaire: yes"); the words are captured.
    QRegularExpression leadingFieldLabel;
    // Digits that number a form's section or name a form or a code section ("14.", "W-9",
    // "403(b)(7)"), never an account number.
    QRegularExpression sectionOrFormName;
    // The next field's label inside a line ("... Phone:"); its word is captured.
    QRegularExpression innerFieldLabel;
    // "Same as above": a value that points elsewhere.
    QRegularExpression sameAsValue;
    // A form's label for the parts of an address ("City or town, state or province, ...",
    // "City, state, and ZIP code").
    QRegularExpression addressPartsLabel;
    // The name of a personal field other than an address at a line's start ("Date of Birth
    // (mm/dd/yyyy)", "U.S. Social Security Number", "Employee's Email Address"): a blank form's
    // next row of labels, never a line of the address above it.
    QRegularExpression otherFieldName;

    // "Total entries: 12", "12 records total" and the like.
    QRegularExpression statedTotal;

    QList<QRegularExpression> all() const;
};

const MatchingPatterns &matchingPatterns();

} // namespace quendral
