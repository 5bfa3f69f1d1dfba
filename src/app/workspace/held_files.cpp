/*
 * Counts the holds on each temporary path and puts off its deletion until none is left. Removing a
 * held path only marks it; the end of the last hold then deletes the file.
 */
#include "workspace/held_files.h"

#include "services/log_categories.h"

#include <QFile>

namespace quendral {

namespace {

void removeTempFileNow(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Temp cleanup failed for %1: %2").arg(path, file.errorString());
}

} // namespace

HeldFiles::Hold HeldFiles::hold(const QStringList &paths)
{
    for (const QString &path : paths)
        ++m_holds->counts[path];
    // The handle points at nothing: it exists for its deleter, which runs when the last copy goes.
    // A path listed twice is counted twice and released twice.
    return Hold(nullptr, [holds = m_holds, paths](void *) {
        for (const QString &path : paths) {
            if (--holds->counts[path] > 0)
                continue;
            holds->counts.remove(path);
            if (holds->released.remove(path))
                removeTempFileNow(path);
        }
    });
}

void HeldFiles::remove(const QString &path)
{
    if (m_holds->counts.contains(path))
        m_holds->released.insert(path);
    else
        removeTempFileNow(path);
}

} // namespace quendral
