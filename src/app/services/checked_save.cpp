/*
 * Writes through QSaveFile, so the target is replaced only by a successful commit, and returns an
 * empty string for success or else the reason.
 */
#include "services/checked_save.h"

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
    // A failed write returns -1, which the message shows as 0 bytes.
    if (written != bytes.size() || out.error() != QFileDevice::NoError)
        return cancelled(out, QStringLiteral("only %1 of %2 bytes were written").arg(qMax<qint64>(written, 0)).arg(bytes.size()));
    return {};
}

QString commit(QSaveFile &out)
{
    // Flushing first brings out errors of buffered data while the save can still be cancelled.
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
    // After a failed write the save is already cancelled and must not be committed.
    if (reason.isEmpty())
        reason = commit(out);
    return reason;
}

} // namespace quendral::checkedsave
