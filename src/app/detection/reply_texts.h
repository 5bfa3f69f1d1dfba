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

// A redaction whose every instance already shows black: running it again changes nothing.
inline QString alreadyBlack(int found, const QString &subject)
{
    return QStringLiteral("Found %1 instance%2 of %3 across all pages; %4 already blacked out.")
        .arg(found)
        .arg(found == 1 ? QString() : QStringLiteral("s"), subject,
             found == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
}

// A reveal of a text the pages hold with no black bar over it.
inline QString nothingToReveal(int found, const QString &subject)
{
    return QStringLiteral("Found %1 instance%2 of %3 across all pages; %4 blacked out, so there is nothing to reveal.")
        .arg(found)
        .arg(found == 1 ? QString() : QStringLiteral("s"), subject,
             found == 1 ? QStringLiteral("it is not") : QStringLiteral("none of them is"));
}

// A redaction of a text the pages hold where no bar could be placed over the words.
inline QString notPlaced(int found, const QString &subject)
{
    const bool one = found == 1;
    return QStringLiteral("Found %1 instance%2 of %3 in the page text but could not place a black bar over %4. Draw "
                          "a box over %4 by hand.")
        .arg(found)
        .arg(one ? QString() : QStringLiteral("s"), subject, one ? QStringLiteral("it") : QStringLiteral("them"));
}

inline QString nothingToRedact(const QString &target)
{
    return QStringLiteral("\"") + target
           + QStringLiteral("\" holds no letters or digits, so there is no text to redact. Name the words or numbers "
                            "to black out, for example: Redact John Smith");
}

} // namespace quendral::reply_text
