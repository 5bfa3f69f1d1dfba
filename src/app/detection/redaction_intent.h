#pragma once

#include "services/entity_kinds.h" // the type words an intent carries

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
    // The command as a person reads it back: "Redact all PII", "Reveal David Kim", "Redact all
    // emails on page 2".
    QString commandName() const;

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
