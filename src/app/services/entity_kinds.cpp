// The kinds of personal data. A new kind is one row here (and its type word in the header when
// code names it); the patterns, filters, chat grammar, counts, summaries and the CSV log read it.
#include "services/entity_kinds.h"

#include <algorithm>

namespace quendral {

using namespace Qt::StringLiterals;

const std::vector<EntityKind> &entityKinds()
{
    using namespace entity_type;
    // Given to DOB, MRN and Address, so that "JANUARY 5, 1980", "mrn 12345" and "12 main street"
    // match too. Other patterns depend on letter case and must not get it: Name tells "Mary Jones"
    // from two ordinary words by the capitals alone, InsuranceID wants three capitals before its
    // nine digits, and the (?![A-Z]) lookahead in Email would then refuse a lower-case part after
    // blanks as well.
    constexpr EcmaFlags caseless = EcmaFlag::caseInsensitive;
    // In the order of the pattern table.
    static const std::vector<EntityKind> kinds{
        {
            .type = email,
            // Blanks after a dot only before a lower-case part: "irs.gov. You" ends a sentence.
            .pattern = uR"([a-zA-Z0-9._%+-]+\s*[@®]\s*(?:[a-zA-Z0-9-]+\s*\.(?:\s+(?![A-Z]))?)+[a-zA-Z]{2,})"_s,
            .completenessWords = {u"email"_s, u"e-mail"_s},
            .parserWords = {u"email"_s, u"emails"_s, u"email address"_s, u"email addresses"_s},
            .modelCategory = u"email"_s,
            .chatWords = uR"(emails?|email\s+addresses?)"_s,
            .tallyKey = u"email"_s,
            .progressName = u"emails"_s,
            .summaryName = u"Email"_s,
            .csvLabel = u"Email"_s,
            .suggestion = u"Redact all emails"_s,
            .places = {.step = 3, .summary = 4, .csv = 4, .suggestion = 4, .chat = 4},
        },
        {
            .type = ssn,
            .pattern = uR"((?<!\d)\d{3}-\d{2}-\d{4,5}(?!\d)|(?<!\d)\d{9}(?!\d)|(?<!\d)\d{3}\s\d{2}\s\d{4}(?!\d))"_s,
            .rejection =
                uR"((?:Case\s*(?:No\.?|Number|#)|EVD-|Internal\s+Refer(?:ence|ral)|Refer(?:ence|ral)\s*(?:No\.?|Number|#|ID)\b|Commission\s*(?:No\.?|Number|#|ID)\b|Routing\s*(?:No\.?|Number|#)\b|(?:ABA|ACH)\s*(?:No\.?|Number|#)\b|not\s+an?\s+SSN|SSN[\s-]*shaped))"_s,
            .completenessWords = {u"ssn"_s, u"social security"_s},
            .parserWords = {u"ssn"_s, u"ssns"_s, u"ss"_s, u"ss number"_s, u"ss numbers"_s, u"social"_s, u"socials"_s,
                            u"social security"_s, u"social security number"_s, u"social security numbers"_s},
            .modelCategory = u"ssn"_s,
            .chatWords = uR"(ssns?|social\s+security)"_s,
            .tallyKey = u"ssn"_s,
            .progressName = u"SSNs"_s,
            .summaryName = u"SSN"_s,
            .csvLabel = u"SSN"_s,
            .suggestion = u"Redact all SSNs"_s,
            .places = {.step = 2, .summary = 2, .csv = 2, .suggestion = 2, .chat = 2},
        },
        {
            .type = phone,
            .pattern =
                uR"((?:\(\d{3}\)[\s.-]?\d{3}[\s.-]?\d{4}|\d{3}[\s.-]\d{3}[\s.-]?\d{4}|\d{3}[\s.-]?\d{3}[\s.-]\d{4}))"_s,
            .rejection = u"EVD-"_s,
            .completenessWords = {u"phone"_s, u"telephone"_s, u"tel"_s},
            .parserWords = {u"phone"_s, u"phones"_s, u"phone number"_s, u"phone numbers"_s},
            .modelCategory = u"phone"_s,
            .chatWords = uR"(phones?|phone\s+numbers?)"_s,
            .tallyKey = u"phone"_s,
            .progressName = u"phone numbers"_s,
            .summaryName = u"Phone"_s,
            .csvLabel = u"Phone"_s,
            .suggestion = u"Redact all phone numbers"_s,
            .places = {.step = 4, .summary = 3, .csv = 3, .suggestion = 3, .chat = 3},
        },
        {
            // Counted with the names, as every type without a key of its own is.
            .type = date,
            .pattern = uR"(\b(?:0[1-9]|1[0-2])[/.-](?:0[1-9]|[12]\d|3[01])[/.-](?:19|20)\d{2}\b)"_s,
            .completenessWords = {u"date"_s},
            .parserWords = {u"date"_s, u"dates"_s},
            .modelCategory = u"date"_s,
            .tallyKey = u"names"_s,
        },
        {
            .type = dob,
            .pattern =
                uR"((?<!\d)(?:0[1-9]|1[0-2])[/.-](?:0[1-9]|[12]\d|3[01])[/.-](?:19|20)\d{2}(?!\d)|(?<!\d)(?:19|20)\d{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?!\d)|(?:January|February|March|April|May|June|July|August|September|October|November|December)\s+\d{1,2},\s+\d{4})"_s,
            .patternFlags = caseless,
            // A date of issue, filing or expiry.
            .rejection = uR"((?:revision|filing|effective|issued?|expir|created?|form)\s*(?:date|on))"_s,
            .check = ContextCheck::birthDate,
            .completenessWords = {u"dob"_s, u"date of birth"_s, u"birthdate"_s},
            .parserWords = {u"date of birth"_s, u"dates of birth"_s, u"dob"_s, u"dobs"_s, u"birthday"_s,
                            u"birthdate"_s, u"birthdates"_s, u"birthdays"_s},
            .modelCategory = u"dob"_s,
            .chatWords = uR"(dobs?|dates?\s+of\s+birth)"_s,
            .tallyKey = u"dob"_s,
            .progressName = u"dates of birth"_s,
            .summaryName = u"DOB"_s,
            .csvLabel = u"Date of birth"_s,
            .suggestion = u"Redact all DOBs"_s,
            .places = {.step = 5, .summary = 5, .csv = 6, .suggestion = 6, .chat = 6},
        },
        {
            .type = ein,
            .pattern = uR"((?<!\d)\d{2}-\d{7}(?!\d))"_s,
            .rejection = uR"(not\s+an?\s+EIN|EIN[\s-]*shaped|batch\s*code|loan[\s-]*origination)"_s,
            .parserWords = {u"ein"_s, u"eins"_s, u"employer identification number"_s,
                            u"employer identification numbers"_s, u"tax id"_s, u"tax ids"_s},
            .chatWords = uR"(eins?)"_s,
            .tallyKey = u"ein"_s,
            .progressName = u"EINs"_s,
            .summaryName = u"EIN"_s,
            .csvLabel = u"EIN"_s,
            .suggestion = u"Redact all EINs"_s,
            .places = {.step = 7, .summary = 7, .csv = 9, .suggestion = 7, .chat = 9},
        },
        {
            .type = card,
            // Sixteen digits in fours; a longer account number written in groups the same way
            // (24 1140 1977 0000 5921 7200 1001) is taken whole, not with its ends left readable.
            .pattern = uR"((?<!\d)(?:\d{2,4}[ -]){0,3}\d{4}[\s-]*\d{4}[\s-]*\d{4}[\s-]*\d{4}(?:[ -]\d{2,4}(?![\d/.:]))*(?!\d))"_s,
            .rejection = uR"(not\s+a\s+card|card[\s-]*shaped|discount\s*code|promotional)"_s,
            .parserWords = {u"card number"_s, u"card numbers"_s, u"credit card"_s, u"credit cards"_s,
                            u"credit card number"_s, u"credit card numbers"_s, u"debit card"_s, u"card"_s,
                            u"cards"_s},
            .chatWords = uR"(cards?|card\s+numbers?)"_s,
            .tallyKey = u"card"_s,
            .progressName = u"card numbers"_s,
            .summaryName = u"Card"_s,
            .csvLabel = u"Card number"_s,
            .suggestion = u"Redact card numbers"_s,
            .places = {.step = 8, .summary = 8, .csv = 10, .suggestion = 10, .chat = 8},
        },
        {
            .type = passport,
            .pattern = uR"((?<![A-Z])[A-Z]\d{8}(?!\d)|(?<!\d)\d{9}(?!\d))"_s,
            .rejection =
                uR"(not\s+a\s+passport|passport[\s-]*shaped|badge\s*code|sign[\s-]*in\s*badge|visitor|Routing\s*(?:No\.?|Number|#|:)|(?:ABA|ACH)\s*(?:No\.?|Number|#|:)|Internal\s+Refer(?:ence|ral)|Refer(?:ence|ral)\s*(?:No\.?|Number|#|ID)|Case\s*(?:No\.?|Number|#)|not\s+(?:customer\s+)?PII|institutional)"_s,
            .parserWords = {u"passport"_s, u"passports"_s, u"passport number"_s, u"passport numbers"_s},
            .chatWords = uR"(passports?)"_s,
            .tallyKey = u"passport"_s,
            .progressName = u"passports"_s,
            .summaryName = u"Passport"_s,
            .csvLabel = u"Passport"_s,
            .suggestion = u"Redact passports"_s,
            .places = {.step = 9, .summary = 9, .csv = 11, .suggestion = 11, .chat = 12},
        },
        {
            .type = mrn,
            .pattern = uR"(MRN[- ]?\d{5,10}(?!\d))"_s,
            .patternFlags = caseless,
            .rejection = uR"(sample|reference|example|form.completion|not\s+a\s+patient|demo(?:nstration)?)"_s,
            .parserWords = {u"mrn"_s, u"mrns"_s, u"medical record number"_s, u"medical record numbers"_s,
                            u"medical record"_s, u"medical records"_s},
            .chatWords = uR"(mrns?)"_s,
            .tallyKey = u"mrn"_s,
            .progressName = u"MRNs"_s,
            .summaryName = u"MRN"_s,
            .csvLabel = u"MRN"_s,
            .suggestion = u"Redact all MRNs"_s,
            .places = {.step = 10, .summary = 10, .csv = 12, .suggestion = 8, .chat = 10},
        },
        {
            .type = insuranceId,
            .pattern = uR"((?<![A-Z])[A-Z]{3}\d{9}(?!\d))"_s,
            .rejection =
                uR"(prior\s+authorization|reference\s+number|not\s+a\s+member\s+ID|not\s+an?\s+insurance|authorization\s+ref)"_s,
            .parserWords = {u"insurance id"_s, u"insurance ids"_s, u"insurance member id"_s, u"insurance member ids"_s,
                            u"member id"_s, u"member ids"_s, u"insurance number"_s, u"insurance numbers"_s},
            .chatWords = uR"(insurance\s+ids?)"_s,
            .tallyKey = u"insurance_id"_s,
            .progressName = u"insurance IDs"_s,
            .summaryName = u"Insurance ID"_s,
            .csvLabel = u"Insurance ID"_s,
            .suggestion = u"Redact all insurance IDs"_s,
            .places = {.step = 11, .summary = 11, .csv = 13, .suggestion = 9, .chat = 11},
        },
        {
            .type = name,
            .pattern =
                uR"(\b[A-Z](?:['\u2018\u2019][A-Z])?[a-z]+(?:[\s-]+(?:[A-Z]\.?\s+)?[A-Z](?:['\u2018\u2019][A-Z])?[a-z]+)+\b)"_s,
            .helperType = capsName,
            .helperPattern = uR"(\b[A-Z]{2,},?\s+[A-Z]{2,}(?:\s+[A-Z]{2,})*\b)"_s,
            .check = ContextCheck::personName,
            .completenessWords = {u"name"_s},
            .parserWords = {u"name"_s, u"names"_s},
            .modelCategory = u"name"_s,
            .chatWords = uR"(names?)"_s,
            .tallyKey = u"names"_s,
            .progressName = u"names"_s,
            .summaryName = u"Name"_s,
            .csvLabel = u"Name"_s,
            .suggestion = u"Redact all names"_s,
            .places = {.step = 1, .summary = 1, .csv = 1, .suggestion = 1, .chat = 1},
        },
        {
            .type = address,
            .pattern =
                uR"(\b\d{1,5}\s+[A-Za-z][\w\s]{2,30}\b(?:Street|St\.?|Avenue|Ave\.?|Boulevard|Blvd\.?|Drive|Dr\.?|Road|Rd\.?|Lane|Ln\.?|Way|Court|Ct\.?|Place|Pl\.?|Row|Circle|Cir\.?|Terrace|Ter\.?|Trail|Trl\.?|Parkway|Pkwy\.?|Highway|Hwy\.?)\b(?:\s+(?:North|South|East|West|Northeast|Northwest|Southeast|Southwest|NE|NW|SE|SW)\b)?(?:\s*,?\s*(?:Apt|Suite|Ste|Unit|PMB|#)\.?\s*\w+)?(?:\s*,?\s*[A-Za-z][A-Za-z\s]{0,25},\s*[A-Z]{2}\s+\d{5}(?:-\d{4})?)?)"_s,
            .patternFlags = caseless,
            .helperType = cityStateZip,
            // A card prints the city line in capitals without its comma: then the state must be one.
            .helperPattern =
                uR"(\b(?:[A-Z][a-zA-Z\s]{1,25},\s*[A-Z]{2}|[A-Z]{2,}(?:\s+[A-Z]{2,}){0,2}\s+(?:A[LKZR]|C[AOT]|D[EC]|FL|GA|HI|I[DLNA]|K[SY]|LA|M[EDAINSOT]|N[EVHJMYCD]|O[HKR]|PA|PR|RI|S[CD]|T[NX]|UT|V[TA]|W[AVIY]))\s+\d{5}(?:-\d{4})?\b)"_s,
            .check = ContextCheck::street,
            .completenessWords = {u"address"_s},
            .parserWords = {u"address"_s, u"addresses"_s, u"mailing address"_s},
            .labelWord = u"address"_s,
            .modelCategory = u"address"_s,
            .chatWords = uR"(address(?:es)?)"_s,
            .tallyKey = u"address"_s,
            .progressName = u"addresses"_s,
            .summaryName = u"Address"_s,
            .csvLabel = u"Address"_s,
            .suggestion = u"Redact all addresses"_s,
            .places = {.step = 6, .labelStep = 14, .summary = 6, .csv = 5, .suggestion = 5, .chat = 5},
        },
        {
            .labelWord = u"account"_s,
            .labelPhrases = {u"account number"_s},
            .modelCategory = u"account_number"_s,
            .chatWords = uR"(accounts?|account\s+numbers?)"_s,
            .tallyKey = u"account_number"_s,
            .summaryName = u"Account Number"_s,
            .csvLabel = u"Account number"_s,
            .suggestion = u"Redact all account numbers"_s,
            .places = {.labelStep = 13, .summary = 12, .csv = 7, .suggestion = 12, .chat = 7},
        },
        {
            .labelWord = u"license"_s,
            .labelPhrases = {u"license number"_s, u"driver's license number"_s, u"drivers license number"_s},
            .chatWords = uR"(driver'?s?\s+licen[sc]e)"_s,
            .tallyKey = u"drivers_license"_s,
            .summaryName = u"Driver's License"_s,
            .csvLabel = u"Driver's license"_s,
            .suggestion = u"Redact all driver's license numbers"_s,
            .places = {.labelStep = 12, .summary = 13, .csv = 8, .suggestion = 13, .chat = 13},
        },
    };
    // The vector is const and static, so its rows never move: callers may keep references and row
    // pointers without owning them, and may read them from several threads without a lock. They
    // end only with the static itself, at process exit.
    return kinds;
}

// Scans the rows for an exact type word and returns a pointer into the static table, which the
// caller must not delete. Only the type member is compared, so a helper word such as "CAPS_NAME"
// does not lead to the Name row that runs it.
const EntityKind *entityKindOfType(const QString &type)
{
    // The account and license rows have no type word, and an empty QString equals another empty
    // one. Without this check an empty type would return the account row, the first of the two.
    if (type.isEmpty())
        return nullptr;
    // Bound by reference because the address of the row is returned: a copy made by the loop would
    // be gone by the time the caller used it.
    for (const EntityKind &kind : entityKinds()) {
        // The comparison is case-sensitive: "Email" finds its row, "email" does not. Chat phrases
        // such as "emails" are parserWords and have to be turned into a type word before they come
        // here.
        if (kind.type == type)
            return &kind;
    }
    // Reached by the command words "PII_ALL" and "COLLISION_RESOLVE", by the helper words
    // "CAPS_NAME" and "CityStateZip", and by unknown text, so callers have to test the result
    // before using it.
    return nullptr;
}

// The same scan over the label words, of which the table has three: "address", "account" and
// "license". Address has a type word as well, so "address" here and "Address" in entityKindOfType
// return the same row, while the account and license rows can be looked up by label only.
const EntityKind *entityKindOfLabel(const QString &labelWord)
{
    // Most rows have no label word, beginning with the very first, so without this check an empty
    // label would be answered with the Email row.
    if (labelWord.isEmpty())
        return nullptr;
    // The first match wins, so a label word used by a second row would never lead to that row.
    // Label words have to stay unique in the table, as type words do.
    for (const EntityKind &kind : entityKinds()) {
        // Compares the bare lower-case word. "account" matches, but "account number" is one of the
        // labelPhrases, which are not searched here, and "Account" differs in case.
        if (kind.labelWord == labelWord)
            return &kind;
    }
    // Also the answer for a kind that has no label search: "email" gives nullptr here although the
    // Email row exists.
    return nullptr;
}

// Takes a pointer to one of the EntityKindPlaces members, so a single function serves all the
// lists. With &EntityKindPlaces::labelStep it collects Address (14), account (13) and license (12)
// in table order and returns license, account, address. Those numbers carry on from the typed
// steps, which run from 1 to 11.
QList<const EntityKind *> entityKindsBy(int EntityKindPlaces::*place)
{
    // Holds pointers to the static rows, not copies. The list itself is made anew by each call, so
    // a caller may change it, and the pointers stay good after the list is gone.
    QList<const EntityKind *> listed;
    // Collects in table order first, which later decides between rows that have the same number.
    for (const EntityKind &kind : entityKinds()) {
        // Zero is the default and means not listed. Date sets no places and so appears in no list,
        // and account and license set no step, which leaves eleven rows for the typed steps out of
        // fourteen.
        if (kind.places.*place > 0)
            listed.append(&kind);
    }
    // Sorts by the chosen number alone, so gaps between numbers do no harm. For csv the result
    // begins Name 1, SSN 2, Phone 3, Email 4, Address 5, DOB 6. If two rows have the same number,
    // the stable sort keeps their table order, where std::sort could put them either way. A new
    // row meant for the middle of a list therefore needs the later numbers moved up.
    std::stable_sort(listed.begin(), listed.end(),
                     [place](const EntityKind *a, const EntityKind *b) { return a->places.*place < b->places.*place; });
    // Empty when no row sets the given place.
    return listed;
}

} // namespace quendral
