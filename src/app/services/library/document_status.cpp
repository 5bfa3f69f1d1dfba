/*
 * Converts a document status to its text name and back. The names must match in both functions for
 * a status to survive the round trip.
 */
#include "document_status.h"

namespace quendral {

QString documentStatusName(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::redacted:
        return QStringLiteral("redacted");
    case DocumentStatus::exported:
        return QStringLiteral("exported");
    case DocumentStatus::notRedacted:
        break;
    }
    return QStringLiteral("notRedacted");
}

DocumentStatus documentStatusFromName(const QString &name)
{
    if (name == QLatin1String("redacted"))
        return DocumentStatus::redacted;
    if (name == QLatin1String("exported"))
        return DocumentStatus::exported;
    // Unknown, empty or differently cased names also end here.
    return DocumentStatus::notRedacted;
}

} // namespace quendral
