#include "test_main.h"
#include "tst_ecma_regex.h"
#include "tst_ecma_text.h"
#include "tst_temp_folder.h"
#include "tst_timeout.h"

QUENDRAL_TEST_MAIN_GUI(EcmaRegexTest, EcmaTextTest, TempFolderTest, TimeoutTest)
