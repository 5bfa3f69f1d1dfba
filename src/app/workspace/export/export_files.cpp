#include "workspace/export/export_files.h"

#include "services/checked_save.h"
#include "services/export/export_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ExportException(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(target, out.errorString());
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            throw ExportException(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
        }
        if (const QString why = checkedsave::write(out, chunk); !why.isEmpty())
            fail(target, why);
    }
    if (const QString why = checkedsave::commit(out); !why.isEmpty())
        fail(target, why);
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
