/*
 * Compiles the fixed patterns once and shares them as one constant object. The first call of
 * matchingPatterns() runs build(), and later calls return the same struct. A new pattern needs a
 * member, an assignment in build() and an entry in all(), as nothing ties the three together.
 */
#include "matching_patterns.h"

#include "services/ecma_regex.h"

namespace quendral {

namespace {

MatchingPatterns build()
{
    const EcmaFlags caseless = EcmaFlag::caseInsensitive;
    // A member left unassigned would hold an empty pattern, which is valid and matches everywhere,
    // so the omission would not show as an error.
    MatchingPatterns p;
    p._boundaryQuotes = ecmaRegex(uR"(['‘’“”"`])");
    p._wordCleanRegex = ecmaRegex(uR"([.,;:()\[\]"“”‘’])");
    // \p{L} needs no Unicode-properties option; leaving it off keeps \b and \d ASCII.
    p._nonLetterRegex = ecmaRegex(uR"([^\p{L}'-])");
    p.possessive = ecmaRegex(uR"(['’]s\b)");
    p.spaceOrHyphenRun = ecmaRegex(uR"([\s-]+)");
    p.digitsOnly = ecmaRegex(uR"(^\d+$)");
    p.addressDomain = ecmaRegex(uR"([@®](?:[a-zA-Z0-9-]+\.)+[a-zA-Z]{2,})");
    // Everything the cents pattern accepts fits this one as well: "245.45" matches both, while
    // "1,250" and "245.455" match only this one.
    p.wholeAmount = ecmaRegex(uR"(^\$?\d[\d,]*(?:\.\d+)?%?$)");
    p.amountWithCents = ecmaRegex(uR"(^\$?\d[\d,]*\.\d{1,2}%?$)");

    p._licenseLabelRegex =
        ecmaRegex(uR"((?:driver'?s?\s+licen[cs]e|government\s+id\s+(?:type|number|no)\b))", caseless);
    // A licence card's own short labels, in its capitals only: "DL NO.", "DLN", "LIC NO.", "DL";
    // with its "NO" also "DL NO." read with one glyph wrong ("pLNO.", "D1 NO", "DL N0").
    p.licenseCardLabel = ecmaRegex(
        uR"((?:^|[^A-Za-z])(?:(?:DLN|DL|LIC)(?:\.?\s*(?:NO|#)\.?)?|(?:[pPbO0]L|D[1I|])\.?\s*NO\.?|DL\.?\s*N0\.?)(?![A-Za-z]))");
    // The strict form needs "no", "number", "#" or a colon after the word; the loose one takes
    // "account" standing alone, but not "acct" or "accounts".
    p._accountLabelStrictRegex = ecmaRegex(uR"((?:acct|account)\s*(?:no\.?|number|#|:))", caseless);
    p._accountLabelLooseRegex = ecmaRegex(uR"(\baccount\b)", caseless);
    p._pageHeaderPattern = ecmaRegex(uR"((?:^|\s)[|1Il]?\s*Page\s+\d+\b)");
    p._valuePattern = ecmaRegex(uR"(\d)");
    p._addressLabelRegex =
        ecmaRegex(uR"((?:mailing|home|residential|property|physical|street|business)?\s*address\s*[:(])", caseless);
    // The colon must close the line, so "Phone:" stops an address and "Phone: 555-0100" does not.
    // No boundary is asked before the word, so "Telephone:" stops it too.
    p._addressStopRegex = ecmaRegex(
        uR"((?:phone|email|fax|ssn|social\s+security|date\s+of\s+birth|dob|driver|license|account|employer|occupation|signature|notary|commission|witness|county|state\s+of)\b.*:\s*$)",
        caseless);
    p._nonNumericAddressStartRegex = ecmaRegex(uR"(^(?:c/o\b|p\.?\s*o\.?\s*box\b|attn:?))", caseless);
    p.parenthesised = ecmaRegex(uR"(\([^)]*\))");
    p.startsWithDigit = ecmaRegex(uR"(^\d)");
    p.capitalsLine = ecmaRegex(uR"(^[A-Z\s]+$)");
    // "See instructions.", also after the stop that closes the label ("...suite no.). See").
    p.formReference = ecmaRegex(uR"(^[.,;:]*\s*see\b)", caseless);
    p.leadingFieldLabel = ecmaRegex(uR"(^(\p{L}[\p{L}'’.-]*(?:\s+\p{L}[\p{L}'’.-]*){0,2}):)");
    // A bare number counts only up to two digits: "14" matches, "123" does not, and "403(b)" does
    // through its bracketed part.
    p.sectionOrFormName =
        ecmaRegex(uR"(^(?:\(?\d{1,2}[.)]?|[A-Z]{1,3}-\d{1,2}[A-Z]{0,4}|\d+(?:\([0-9A-Za-z]{1,4}\))+)[.,;:]?$)");

    p.innerFieldLabel = ecmaRegex(uR"((?:^|\s)(\p{L}[\p{L}'’.-]*):)");
    p.sameAsValue = ecmaRegex(uR"(^same\s+as\b)", caseless);
    p.addressPartsLabel = ecmaRegex(
        uR"(\b(?:city\s+or\s+town|state\s+or\s+province|(?:zip|postal)\s+(?:or\s+foreign\s+postal\s+)?code|city,\s*state,?\s+(?:and\s+)?zip)\b)",
        caseless);
    p.otherFieldName = ecmaRegex(
        uR"(^(?:date\s+of\s+birth|birth\s*date|d\.?o\.?b\b|(?:u\.?s\.?\s+)?social\s+security|ssn\b|(?:\p{L}+['’]s\s+)?(?:e-?mail|(?:tele)?phone|fax)\b))",
        caseless);

    // Each wording has its own capture group, so the number must be taken from whichever one is
    // filled: "items total: 7" fills the first, "Total entries: 12" the second, "12 records total"
    // the third.
    p.statedTotal = ecmaRegex(
        uR"((?:entries|items|records|rows|values)\s+total\s*:?\s*(\d+)|total\s+(?:entries|items|records|rows|values)\s*:?\s*(\d+)|(\d+)\s+(?:entries|items|records|rows|values)\s+total)",
        caseless);
    return p;
}

} // namespace

QList<QRegularExpression> MatchingPatterns::all() const
{
    return {_boundaryQuotes,
            _wordCleanRegex,
            _nonLetterRegex,
            possessive,
            spaceOrHyphenRun,
            digitsOnly,
            addressDomain,
            wholeAmount,
            amountWithCents,
            _licenseLabelRegex,
            licenseCardLabel,
            _accountLabelStrictRegex,
            _accountLabelLooseRegex,
            _pageHeaderPattern,
            _valuePattern,
            _addressLabelRegex,
            _addressStopRegex,
            _nonNumericAddressStartRegex,
            parenthesised,
            startsWithDigit,
            capitalsLine,
            formReference,
            leadingFieldLabel,
            sectionOrFormName,
            innerFieldLabel,
            sameAsValue,
            addressPartsLabel,
            otherFieldName,
            statedTotal};
}

const MatchingPatterns &matchingPatterns()
{
    static const MatchingPatterns patterns = build();
    return patterns;
}

} // namespace quendral
