#include "workspace/export/export_files.h"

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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(target, out.errorString());
    if (out.write(bytes) != bytes.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        fail(target, why);
    }
    if (!out.commit())
        fail(target, out.errorString());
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
        if (out.write(chunk) != chunk.size()) {
            const QString why = out.errorString();
            out.cancelWriting();
            fail(target, why);
        }
    }
    if (!out.commit())
        fail(target, out.errorString());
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
