/*
 * Runs the temp folder and timeout tests as one program.
 */
#include "test_main.h"
#include "tst_temp_folder.h"
#include "tst_timeout.h"

QUENDRAL_TEST_MAIN_GUI(TempFolderTest, TimeoutTest)
