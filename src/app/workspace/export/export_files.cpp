#include "workspace/export/export_files.h"

#include "base/checked_save.h"
#include "services/export/export_exception.h"

#include <QFileInfo>

namespace quendral::export_files {

namespace {

[[noreturn]] void fail(const QString &target, const QString &why)
{
    throw ExportException(QStringLiteral("Cannot write %1: %2").arg(target, why));
}

} // namespace

void writeReplacing(const QString &target, const QByteArray &bytes)
{
    if (const QString why = checkedsave::writeFile(target, bytes); !why.isEmpty())
        fail(target, why);
}

void copyReplacing(const QString &source, const QString &target)
{
    if (const QString failure = checkedsave::copyFile(source, target); !failure.isEmpty())
        throw ExportException(failure);
}

bool sameFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace quendral::export_files
