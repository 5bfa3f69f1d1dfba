/*
 * Writes or copies a file through checkedsave and turns the reason it returns, empty on success,
 * into an ExportException together with what folderWriteProblem() makes of it for the target's
 * folder; sameFile() compares two paths.
 */
#include "workspace/export/export_files.h"

#include "base/checked_save.h"
#include "services/export/export_exception.h"
#include "services/export/write_failure.h"

#include <QFileInfo>

namespace quendral::export_files {

namespace {

QString folderOf(const QString &target)
{
    return QFileInfo(target).absolutePath();
}

} // namespace

void writeReplacing(const QString &target, const QByteArray &bytes)
{
    if (const QString why = checkedsave::writeFile(target, bytes); !why.isEmpty())
        throw ExportException(QStringLiteral("Cannot write %1: %2").arg(target, why), folderWriteProblem(why, folderOf(target)));
}

void copyReplacing(const QString &source, const QString &target)
{
    const QString failure = checkedsave::copyFile(source, target);
    if (failure.isEmpty())
        return;
    // Only a failure of the target says something about its folder.
    const bool reading = failure.startsWith(QStringLiteral("Cannot read "));
    throw ExportException(failure, reading ? QString() : folderWriteProblem(failure, folderOf(target)));
}

bool sameFile(const QString &a, const QString &b)
{
    // canonicalFilePath() resolves links but is empty for a file that does not exist. If either
    // file is missing, the absolute paths are compared as text and links are not followed.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace quendral::export_files
