#include "thread_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace quendral {

void reexecWithThreadLimit(char **argv)
{
    // Set by a previous round, or by the user: either way, never a second exec.
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "Host: could not restart with OMP_THREAD_LIMIT=1: %s\n", std::strerror(errno));
}

} // namespace quendral
