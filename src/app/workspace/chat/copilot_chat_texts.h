#pragma once

#include <QString>
#include <QStringList>

namespace quendral::chat_text {

// The chat's own texts, byte for byte as the user sees them.

inline const QString title = QStringLiteral("Quendral Assistant");
inline const QString subtitle = QStringLiteral("On-Device — Offline & Secure");
inline const QString emptyState = QStringLiteral("Ask me anything about\ndocument privacy.");
inline const QString inputHint = QStringLiteral("Ask Quendral Assistant…");
inline const QString working = QStringLiteral("Working…");
inline const QString redactAllPii = QStringLiteral("Redact all PII");
inline const QString failedReply = QStringLiteral("I encountered an error. Please try again.");
inline const QString nonTextReply = QStringLiteral("I wasn't able to generate a response.");
inline const QString greetingStart = QStringLiteral("I'm your Quendral Assistant");

// The big button's text first, then a chip for each kind of personal data.
const QStringList &suggestions();

// The fixed answers, in the order the rules test them: index 0 is rule 1, index 14 the greeting.
const QStringList &fixedAnswers();

// The model's system instruction.
const QString &copilotInstruction();

} // namespace quendral::chat_text
