#include "test_main.h"
#include "tst_name_filter.h"

QUENDRAL_TEST_MAIN_CORE(NameFilterTest)
