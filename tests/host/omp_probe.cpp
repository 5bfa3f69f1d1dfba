// Prints the thread limit that libgomp took at load time, after the host's re-execution step.
#include "host/linux/thread_limit.h"

#include <tesseract/baseapi.h>

#include <cstdio>
#include <dlfcn.h>

int main(int, char **argv)
{
    quendral::reexecWithThreadLimit(argv);
    using Limit = int (*)();
    const auto limit = reinterpret_cast<Limit>(::dlsym(RTLD_DEFAULT, "omp_get_thread_limit"));
    std::printf("tesseract %s, OpenMP thread limit %d\n", tesseract::TessBaseAPI::Version(), limit ? limit() : -1);
    return limit ? 0 : 1;
}
