#include "background_thread.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace quendral {

namespace {

// Nice 10 weighs about a tenth of nice 0: the work still has every idle core.
constexpr int kBackgroundNice = 10;

} // namespace

void runAsBackgroundThread()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
    // On Linux the nice value belongs to the thread, not the process; a process started niced
    // keeps its own value under ours.
    const id_t thread = id_t(gettid());
    const int current = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, std::min(19, current + kBackgroundNice));
#endif
}

} // namespace quendral
