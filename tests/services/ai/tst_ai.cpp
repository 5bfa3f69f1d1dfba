/*
 * Gathers the four AI test classes into one test program.
 */
#include "test_main.h"
#include "tst_ai_service.h"
#include "tst_model_downloader.h"
#include "tst_name_extraction.h"
#include "tst_process_runtime.h"

QUENDRAL_TEST_MAIN_CORE(AiServiceTest, NameExtractionTest, ModelDownloaderTest, ProcessRuntimeTest)
