/*
 * Hands the redaction settings tests to the shared test entry macro.
 */
#include "test_main.h"
#include "tst_redaction_settings.h"

QUENDRAL_TEST_MAIN_CORE(RedactionSettingsTest)
