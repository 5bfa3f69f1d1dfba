/*
 * Runs the codec and method channel tests as one program.
 */
#include "test_main.h"
#include "tst_codec.h"
#include "tst_method_channel.h"

QUENDRAL_TEST_MAIN_CORE(CodecTest, MethodChannelTest)
