#pragma once

#include <QFile>
#include <QString>

namespace quendral::bench {

// The machine's load over the last 1, 5 and 15 minutes, as /proc/loadavg gives it.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace quendral::bench
