/*
 * Calls ensureOmpThreadLimit before runHost, whose result becomes the exit code.
 */
#include "host/host_app.h"
#include "host/linux/omp_thread_limit.h"

int main(int argc, char **argv)
{
    quendral::ensureOmpThreadLimit(argv);
    return quendral::runHost(argc, argv);
}
