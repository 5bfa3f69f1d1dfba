#include "omp_thread_limit.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace quendral {

void ensureOmpThreadLimit(char **argv)
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    // Set before the exec, so the new image finds it and does not loop.
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    std::perror("quendral: could not re-execute with OMP_THREAD_LIMIT=1");
}

} // namespace quendral
