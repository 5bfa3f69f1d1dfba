#include "entity_patterns.h"

#include "detection/redaction_intent.h"
#include "services/ecma_regex.h"

namespace quendral {

namespace {

QRegularExpression pattern(const char16_t *source, EcmaFlags flags = {})
{
    return ecmaRegex(QString::fromUtf16(source), flags);
}

} // namespace

const QRegularExpression *EntityPatternTable::value(QStringView type) const
{
    for (const EntityPattern &entry : m_entries) {
        if (entry.type == type)
            return &entry.pattern;
    }
    return nullptr;
}

const EntityPatternTable &_entityPatterns()
{
    using namespace entity_type;
    const EcmaFlags caseless = EcmaFlag::caseInsensitive;
    static const EntityPatternTable table({
        {email, pattern(uR"([a-zA-Z0-9._%+-]+\s*[@®]\s*(?:[a-zA-Z0-9-]+\s*\.\s*)+[a-zA-Z]{2,})")},
        {ssn, pattern(uR"((?<!\d)\d{3}-\d{2}-\d{4,5}(?!\d)|(?<!\d)\d{9}(?!\d)|(?<!\d)\d{3}\s\d{2}\s\d{4}(?!\d))")},
        {phone, pattern(uR"((?:\(\d{3}\)[\s.-]?\d{3}[\s.-]?\d{4}|\d{3}[\s.-]\d{3}[\s.-]?\d{4}|\d{3}[\s.-]?\d{3}[\s.-]\d{4}))")},
        {date, pattern(uR"(\b(?:0[1-9]|1[0-2])[/.-](?:0[1-9]|[12]\d|3[01])[/.-](?:19|20)\d{2}\b)")},
        {dob,
         pattern(uR"((?<!\d)(?:0[1-9]|1[0-2])[/.-](?:0[1-9]|[12]\d|3[01])[/.-](?:19|20)\d{2}(?!\d)|(?<!\d)(?:19|20)\d{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?!\d)|(?:January|February|March|April|May|June|July|August|September|October|November|December)\s+\d{1,2},\s+\d{4})",
                 caseless)},
        {ein, pattern(uR"((?<!\d)\d{2}-\d{7}(?!\d))")},
        {card, pattern(uR"((?<!\d)\d{4}[\s-]*\d{4}[\s-]*\d{4}[\s-]*\d{4}(?!\d))")},
        {passport, pattern(uR"((?<![A-Z])[A-Z]\d{8}(?!\d)|(?<!\d)\d{9}(?!\d))")},
        {mrn, pattern(uR"(MRN[- ]?\d{5,10}(?!\d))", caseless)},
        {insuranceId, pattern(uR"((?<![A-Z])[A-Z]{3}\d{9}(?!\d))")},
        {name,
         pattern(uR"(\b[A-Z](?:['\u2018\u2019][A-Z])?[a-z]+(?:[\s-]+(?:[A-Z]\.?\s+)?[A-Z](?:['\u2018\u2019][A-Z])?[a-z]+)+\b)")},
        {capsName, pattern(uR"(\b[A-Z]{2,},?\s+[A-Z]{2,}(?:\s+[A-Z]{2,})*\b)")},
        {address,
         pattern(uR"(\b\d{1,5}\s+[A-Za-z][\w\s]{2,30}\b(?:Street|St\.?|Avenue|Ave\.?|Boulevard|Blvd\.?|Drive|Dr\.?|Road|Rd\.?|Lane|Ln\.?|Way|Court|Ct\.?|Place|Pl\.?|Row|Circle|Cir\.?|Terrace|Ter\.?|Trail|Trl\.?|Parkway|Pkwy\.?|Highway|Hwy\.?)\b(?:\s*,?\s*(?:Apt|Suite|Ste|Unit|#)\.?\s*\w+)?(?:\s*,?\s*[A-Za-z][A-Za-z\s]{0,25},\s*[A-Z]{2}\s+\d{5}(?:-\d{4})?)?)",
                 caseless)},
        {cityStateZip, pattern(uR"(\b[A-Z][a-zA-Z\s]{1,25},\s*[A-Z]{2}\s+\d{5}(?:-\d{4})?\b)")},
    });
    return table;
}

const QRegularExpression &_maskedSsnRegex()
{
    static const QRegularExpression re = pattern(uR"((?<![A-Za-z0-9])[Xx*•]{3}-[Xx*•]{2}-\d{4}(?!\d))");
    return re;
}

QList<QRegularExpression> entityPatternsForType(const std::optional<QString> &type)
{
    QList<QRegularExpression> patterns;
    if (!type)
        return patterns;
    const EntityPatternTable &table = _entityPatterns();
    if (const QRegularExpression *own = table.value(*type))
        patterns.append(*own);
    if (*type == entity_type::name)
        patterns.append(*table.value(entity_type::capsName));
    else if (*type == entity_type::address)
        patterns.append(*table.value(entity_type::cityStateZip));
    return patterns;
}

} // namespace quendral
