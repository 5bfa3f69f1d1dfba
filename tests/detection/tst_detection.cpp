/*
 * Gathers the detection tests into one test program: the includes bring in the test classes, and
 * the macro call at the end names the classes to run.
 */
#include "test_main.h"
#include "tst_completeness.h"
#include "tst_copilot_bridge.h"
#include "tst_copilot_intent_service.h"
#include "tst_ecma_text.h"
#include "tst_entity_kinds.h"
#include "tst_entity_patterns.h"
#include "tst_intent_execution.h"
#include "tst_intent_parser.h"
#include "tst_label_search.h"
#include "tst_name_collisions.h"
#include "tst_name_filter.h"
#include "tst_name_matching.h"
#include "tst_name_pass.h"
#include "tst_real_ocr_matching.h"
#include "tst_real_ocr_names.h"
#include "tst_real_router.h"
#include "tst_redact_all.h"
#include "tst_redaction_store.h"
#include "tst_review.h"
#include "tst_word_matching.h"

// A new test class needs two entries, its header above and its name here. The include alone makes
// the class known but does not put it in this list.
QUENDRAL_TEST_MAIN_GUI(CopilotBridgeTest, EcmaTextTest, IntentParserTest, EntityPatternsTest, EntityKindsTest, NameFilterTest, WordMatchingTest,
                       LabelSearchTest, CompletenessTest, RealOcrMatchingTest, RealOcrNamesTest, IntentExecutionTest, RedactAllTest,
                       NameMatchingTest, NameCollisionsTest, NamePassTest, CopilotIntentServiceTest, RealRouterTest,
                       ReviewTest, RedactionStoreTest)
