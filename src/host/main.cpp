#include "host/host_app.h"
#include "host/linux/thread_limit.h"

int main(int argc, char **argv)
{
    quendral::reexecWithThreadLimit(argv);
    return quendral::runHost(argc, argv);
}
