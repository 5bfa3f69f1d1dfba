#include "host/host_app.h"

int main(int argc, char **argv) { return quendral::runHost(argc, argv); }
