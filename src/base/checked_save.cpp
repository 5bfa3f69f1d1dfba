/*
 * Writes files through QSaveFile so that the target is replaced only after every step has
 * succeeded. Each function reports by text, empty meaning success, and callers stop at the first
 * non-empty one. writeFile() and copyFile() both open, then write(), then commit(), and copyFile()
 * adds the file's name to the reason.
 */
#include "checked_save.h"

#include <QFile>

namespace quendral::checkedsave {

namespace {

// cancelWriting() replaces the device's error text, so the reason is read first.
QString cancelled(QSaveFile &out, const QString &fallback)
{
    QString reason = out.error() != QFileDevice::NoError ? out.errorString() : fallback;
    out.cancelWriting();
    return reason;
}

} // namespace

QString write(QSaveFile &out, QByteArrayView bytes)
{
    const qint64 written = out.write(bytes.data(), bytes.size());
    // A short count is a failure even when the device reports no error; a negative count appears
    // as 0 in the fallback text.
    if (written != bytes.size() || out.error() != QFileDevice::NoError)
        return cancelled(out, QStringLiteral("only %1 of %2 bytes were written").arg(qMax<qint64>(written, 0)).arg(bytes.size()));
    return {};
}

QString commit(QSaveFile &out)
{
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return cancelled(out, QStringLiteral("the data could not be flushed"));
    if (!out.commit())
        return out.errorString();
    return {};
}

QString writeFile(const QString &target, QByteArrayView bytes)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QString reason = write(out, bytes);
    if (reason.isEmpty())
        reason = commit(out);
    return reason;
}

QString copyFile(const QString &source, const QString &target, Access access)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
    // Opened only after the source, so an unreadable source returns before anything is created
    // beside the target.
    QSaveFile out(target);
    const auto cannotWrite = [&target](const QString &why) {
        return QStringLiteral("Cannot write %1: %2").arg(target, why);
    };
    if (!out.open(QIODevice::WriteOnly))
        return cannotWrite(out.errorString());
    if (access == Access::ownerOnly && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("Cannot make %1 private: %2")
            .arg(target, cancelled(out, QStringLiteral("the mode could not be set")));
    // One buffer of 1 MiB serves every round: a 2.5 MiB source is written as 1, 1 and 0.5 MiB,
    // then a read of 0 ends the loop.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        // Kept apart from the 0 of end of file; treating it as the end would commit a truncated
        // copy.
        if (read < 0) {
            out.cancelWriting();
            return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        }
        if (read == 0)
            break;
        if (const QString why = write(out, QByteArrayView(chunk.constData(), read)); !why.isEmpty())
            return cannotWrite(why);
    }
    if (const QString why = commit(out); !why.isEmpty())
        return cannotWrite(why);
    return {};
}

} // namespace quendral::checkedsave
