#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quendral {

enum class RedactionAction {
    redact, // black out the target
    reveal, // switch the target's black-outs off on the page canvases
    review, // check on the redacted pages whether the target still shows
};

// "RedactionAction.redact" and so on.
QString toString(RedactionAction action);

// The entity type words an intent carries; the pattern table is keyed by the first twelve,
// plus its two helper entries.
namespace entity_type {
inline const QString email = QStringLiteral("Email");
inline const QString ssn = QStringLiteral("SSN");
inline const QString phone = QStringLiteral("Phone");
inline const QString date = QStringLiteral("Date");
inline const QString dob = QStringLiteral("DOB");
inline const QString address = QStringLiteral("Address");
inline const QString ein = QStringLiteral("EIN");
inline const QString card = QStringLiteral("Card");
inline const QString passport = QStringLiteral("Passport");
inline const QString mrn = QStringLiteral("MRN");
inline const QString insuranceId = QStringLiteral("InsuranceID");
inline const QString name = QStringLiteral("Name");
inline const QString piiAll = QStringLiteral("PII_ALL");
inline const QString collisionResolve = QStringLiteral("COLLISION_RESOLVE");
inline const QString capsName = QStringLiteral("CAPS_NAME");
inline const QString cityStateZip = QStringLiteral("CityStateZip");
} // namespace entity_type

// One parsed chat command. Immutable: every field is given at construction.
class RedactionIntent {
public:
    RedactionIntent(RedactionAction action, QString target, std::optional<QString> type = std::nullopt,
                    bool label = false, std::optional<qint64> page = std::nullopt);

    RedactionAction action() const { return m_action; }
    // The exact text, the category text as typed, the lower-case label word, or the name.
    const QString &target() const { return m_target; }
    // An entity type word; none for an exact-text or labelled-field command.
    const std::optional<QString> &type() const { return m_type; }
    // Whether the target names a labelled field whose value is to be blacked out.
    bool label() const { return m_label; }
    // Counted from 1 as the user typed it; none means every page.
    std::optional<qint64> page() const { return m_page; }

    // For diagnostics: RedactionIntent(RedactionAction.redact, "John", type=null, label=false, page=2)
    QString toString() const;

    bool operator==(const RedactionIntent &) const = default;

private:
    RedactionAction m_action;
    QString m_target;
    std::optional<QString> m_type;
    bool m_label;
    std::optional<qint64> m_page;
};

// The engine's answer to one intent; the chat shows only the message.
struct IntentResult {
    QString message;
    std::optional<QString> target;
    QStringList matchedTexts;
};

} // namespace quendral
