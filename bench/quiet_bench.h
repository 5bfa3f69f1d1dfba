#pragma once

#include "host/linux/omp_thread_limit.h"

#include <QByteArray>
#include <QtGlobal>

namespace quendral::bench {

// What a benchmark of whole pages sets before its QApplication: the recogniser's thread limit
// (which may start the process again), no window, and the program's debug and info lines off
// unless the caller asked for them.
inline void prepareQuietBench(char **argv)
{
    ensureOmpThreadLimit(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "quendral.*.debug=false;quendral.*.info=false");
}

} // namespace quendral::bench
