/*
 * Compiles the patterns of the entity kinds once into a table and picks from it what a type word
 * needs. A lookup asks the table for the type's own pattern first and then the kind list for a
 * helper.
 */
#include "entity_patterns.h"

#include "detection/redaction_intent.h"
#include "services/entity_kinds.h"
#include "services/ecma_regex.h"

namespace quendral {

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
    static const EntityPatternTable table([] {
        std::vector<EntityPattern> entries;
        for (const EntityKind &kind : entityKinds()) {
            // A kind without a pattern is skipped whole, helper included.
            if (kind.pattern.isEmpty())
                continue;
            entries.push_back({kind.type, ecmaRegex(kind.pattern, kind.patternFlags)});
            if (!kind.helperPattern.isEmpty())
                entries.push_back({kind.helperType, ecmaRegex(kind.helperPattern)});
        }
        return entries;
    }());
    return table;
}

const QRegularExpression &_maskedSsnRegex()
{
    // The lookarounds keep the hit from being part of a longer run: "XXX-XX-12345" does not match.
    static const QRegularExpression re = ecmaRegex(uR"((?<![A-Za-z0-9])[Xx*•]{3}-[Xx*•]{2}-\d{4}(?!\d))");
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
    // The dereference relies on the table holding every helper, so a kind with a helper needs a
    // pattern of its own.
    if (const EntityKind *kind = entityKindOfType(*type); kind && !kind->helperPattern.isEmpty())
        patterns.append(*table.value(kind->helperType));
    return patterns;
}

} // namespace quendral
