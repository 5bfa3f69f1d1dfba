/*
 * Ties an entry to one folder inside scans: isValidId refuses ids naming anything else, and
 * entryPath joins unchecked, so validate outside ids first.
 */
#include "library_document.h"

namespace quendral {

bool LibraryDocument::isValidId(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    return !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(u'\0'));
}

QString LibraryDocument::entryPath(const QString &id, const QString &fileName)
{
    return QStringLiteral("scans/") + id + QLatin1Char('/') + fileName;
}

} // namespace quendral
