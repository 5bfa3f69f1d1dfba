/*
 * Hands the regex tests to the shared GUI test macro.
 */
#include "test_main.h"
#include "tst_ecma_regex.h"

QUENDRAL_TEST_MAIN_GUI(EcmaRegexTest)
