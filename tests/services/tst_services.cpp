#include "test_main.h"
#include "tst_ecma_regex.h"
#include "tst_worker_task.h"

QUENDRAL_TEST_MAIN_GUI(EcmaRegexTest, WorkerTaskTest)
