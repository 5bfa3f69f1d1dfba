#pragma once

#include <QString>

namespace quendral::reply_text {

// U+26A0 U+FE0F: every warning line of a reply begins with it, and "Redact all PII" keeps the
// lines that do.
inline const QString warningMark = QStringLiteral("\u26A0\uFE0F");
inline const QString bullet = QStringLiteral("\n\u2022 ");
inline const QString blackBarsUpdated = QStringLiteral("\n\nBlack bars updated on the document image.");
inline const QString noDocument = QStringLiteral("No document is open. Import or scan a document first.");
inline const QString anotherCommandRunning =
    QStringLiteral("Another command is still running. Try again when it has finished.");
inline const QString commandStopped = QStringLiteral("The command was stopped because the document was closed.");

} // namespace quendral::reply_text
