#pragma once

#include "services/ecma_regex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace quendral {

// The entity type words an intent carries. The kinds of personal data are rows of
// entityKinds(); the last four words are commands and helper patterns, not kinds.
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

// Tally keys of black-outs that are no kind of personal data.
namespace tally_key {
inline const QString unclassified = QStringLiteral("unclassified"); // a labelled field without a kind
inline const QString manual = QStringLiteral("manual");             // drawn by hand
} // namespace tally_key

// What a kind's hits must pass besides its rejection pattern.
enum class ContextCheck {
    none,
    personName, // the strict person-name test
    birthDate,  // a date lying more than ten years back, not the date of a deed or a form
    street,     // a house number and street words, not a number in running text
};

// Where a kind stands in each list the program shows or runs; 0 where it is not listed.
// The lists order the kinds each in their own way, as their texts have it.
struct EntityKindPlaces {
    int step = 0;       // its typed command's step of "Redact all PII", counted from 1
    int labelStep = 0;  // its label search's step of "Redact all PII", after the typed ones
    int summary = 0;    // its line in the summary of "Redact all PII"
    int csv = 0;        // its count in the summary line of the CSV log
    int suggestion = 0; // its chip under the chat, after "Redact all PII"
    int chat = 0;       // its words in the chat's weak-verb command pattern
};

// One kind of personal data; every member has a default, so a row names only what it has.
struct EntityKind {
    // The type word of its typed commands; empty for a field found by its label only.
    QString type{};
    // ECMAScript pattern of its values.
    QString pattern{};
    EcmaFlags patternFlags{};
    // A second pattern its typed commands also run, under a type word of its own.
    QString helperType{};
    QString helperPattern{};
    // Case-insensitive ECMAScript pattern: a hit whose context it matches is no such value.
    QString rejection{};
    ContextCheck check = ContextCheck::none;
    // Words of a page's text that announce a count of such values.
    QStringList completenessWords{};

    // Chat phrases (lower case) that name the kind in a typed command.
    QStringList parserWords{};
    // The label word of the field it is also found by, and the phrases (lower case,
    // singular; the plural adds "s") that ask for that field.
    QString labelWord{};
    QStringList labelPhrases{};
    // The router model's category word for it.
    QString modelCategory{};
    // Its alternative in the chat's weak-verb command pattern (ECMAScript, case-insensitive).
    QString chatWords{};

    // The category key its black-outs are tagged and counted with.
    QString tallyKey{};
    QString progressName{}; // "Detecting PII — <progress name>"
    QString summaryName{};  // "<summary name>: <count>"
    QString csvLabel{};     // the CSV log's category text
    QString suggestion{};   // the chip's command

    EntityKindPlaces places{};
};

// Every kind, built on first use and unchanged for the life of the process.
const std::vector<EntityKind> &entityKinds();

// The kind of a type word, or nullptr.
const EntityKind *entityKindOfType(const QString &type);
// The kind found by a label word, or nullptr.
const EntityKind *entityKindOfLabel(const QString &labelWord);
// The kinds listed at the given place, in its order.
QList<const EntityKind *> entityKindsBy(int EntityKindPlaces::*place);

} // namespace quendral
