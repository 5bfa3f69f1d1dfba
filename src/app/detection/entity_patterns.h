#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace quendral {

struct EntityPattern {
    QString type;
    QRegularExpression pattern;
};

// The fixed patterns of the typed personal data (each kind's, then its helper), keyed by entity
// type word, in the order of the kinds.
class EntityPatternTable {
public:
    explicit EntityPatternTable(std::vector<EntityPattern> entries) : m_entries(std::move(entries)) {}

    // The pattern of a type, or nullptr when the table has no entry for it.
    const QRegularExpression *value(QStringView type) const;
    const std::vector<EntityPattern> &entries() const { return m_entries; }

private:
    std::vector<EntityPattern> m_entries;
};

// Built on first use and shared, unchanged, by every engine for the life of the process.
const EntityPatternTable &_entityPatterns();

// Social-security numbers whose first five digits are masked ("XXX-XX-1234", "•••-••-1234");
// run as a second pass for the type "SSN", not part of the table.
const QRegularExpression &_maskedSsnRegex();

// The patterns a command runs for an entity type: the table's own, then its kind's helper
// (CAPS_NAME for "Name", CityStateZip for "Address"). Empty for a plain-text target or a type the table lacks.
QList<QRegularExpression> entityPatternsForType(const std::optional<QString> &type);

} // namespace quendral
