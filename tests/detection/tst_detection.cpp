#include "test_main.h"
#include "tst_copilot_bridge.h"

QUENDRAL_TEST_MAIN_CORE(CopilotBridgeTest)
