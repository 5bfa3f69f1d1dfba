#include "matching_patterns.h"

#include "services/ecma_regex.h"

namespace quendral {

namespace {

QRegularExpression pattern(const char16_t *source, EcmaFlags flags = {})
{
    return ecmaRegex(QString::fromUtf16(source), flags);
}

MatchingPatterns build()
{
    const EcmaFlags caseless = EcmaFlag::caseInsensitive;
    MatchingPatterns p;
    p._boundaryQuotes = pattern(uR"(['‘’“”"`])");
    p._wordCleanRegex = pattern(uR"([.,;:()\[\]"“”‘’])");
    // \p{L} needs no Unicode-properties option; leaving it off keeps \b and \d ASCII.
    p._nonLetterRegex = pattern(uR"([^\p{L}'-])");
    p.possessive = pattern(uR"(['’]s\b)");
    p.spaceOrHyphenRun = pattern(uR"([\s-]+)");
    p.digitsOnly = pattern(uR"(^\d+$)");
    p.addressDomain = pattern(uR"([@®](?:[a-zA-Z0-9-]+\.)+[a-zA-Z]{2,})");
    p.wholeAmount = pattern(uR"(^\$?\d[\d,]*(?:\.\d+)?%?$)");
    p.amountWithCents = pattern(uR"(^\$?\d[\d,]*\.\d{1,2}%?$)");

    p._licenseLabelRegex =
        pattern(uR"((?:driver'?s?\s+licen[cs]e|government\s+id\s+(?:type|number|no)\b))", caseless);
    // A licence card's own short labels, in its capitals only: "DL NO.", "DLN", "LIC NO.", "DL".
    p.licenseCardLabel = pattern(uR"((?:^|[^A-Za-z])(?:DLN|DL|LIC)(?:\.?\s*(?:NO|#)\.?)?(?![A-Za-z]))");
    p._accountLabelStrictRegex = pattern(uR"((?:acct|account)\s*(?:no\.?|number|#|:))", caseless);
    p._accountLabelLooseRegex = pattern(uR"(\baccount\b)", caseless);
    p._pageHeaderPattern = pattern(uR"((?:^|\s)[|1Il]?\s*Page\s+\d+\b)");
    p._valuePattern = pattern(uR"(\d)");
    p._addressLabelRegex =
        pattern(uR"((?:mailing|home|residential|property|physical|street|business)?\s*address\s*[:(])", caseless);
    p._addressStopRegex = pattern(
        uR"((?:phone|email|fax|ssn|social\s+security|date\s+of\s+birth|dob|driver|license|account|employer|occupation|signature|notary|commission|witness|county|state\s+of)\b.*:\s*$)",
        caseless);
    p._nonNumericAddressStartRegex = pattern(uR"(^(?:c/o\b|p\.?\s*o\.?\s*box\b|attn:?))", caseless);
    p.parenthesised = pattern(uR"(\([^)]*\))");
    p.startsWithDigit = pattern(uR"(^\d)");
    p.capitalsLine = pattern(uR"(^[A-Z\s]+$)");
    p.formReference = pattern(uR"(^see\b)", caseless);
    p.leadingFieldLabel = pattern(uR"(^(\p{L}[\p{L}'’.-]*(?:\s+\p{L}[\p{L}'’.-]*){0,2}):)");
    p.sectionOrFormName =
        pattern(uR"(^(?:\(?\d{1,2}[.)]?|[A-Z]{1,3}-\d{1,2}[A-Z]{0,4}|\d+(?:\([0-9A-Za-z]{1,4}\))+)[.,;:]?$)");

    p.innerFieldLabel = pattern(uR"((?:^|\s)(\p{L}[\p{L}'’.-]*):)");
    p.sameAsValue = pattern(uR"(^same\s+as\b)", caseless);
    p.addressPartsLabel = pattern(
        uR"(\b(?:city\s+or\s+town|state\s+or\s+province|(?:zip|postal)\s+(?:or\s+foreign\s+postal\s+)?code|city,\s*state,?\s+(?:and\s+)?zip)\b)",
        caseless);

    p.statedTotal = pattern(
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
            statedTotal};
}

const MatchingPatterns &matchingPatterns()
{
    static const MatchingPatterns patterns = build();
    return patterns;
}

} // namespace quendral
