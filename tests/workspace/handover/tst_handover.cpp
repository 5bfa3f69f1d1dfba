/*
 * Runs the printer and portal tests from one GUI test program.
 */
#include "test_main.h"
#include "tst_lp_printer.h"
#include "tst_portal_sharer.h"

QUENDRAL_TEST_MAIN_GUI(LpPrinterTest, PortalSharerTest)
