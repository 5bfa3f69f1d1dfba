#include "test_main.h"
#include "tst_canvas_state.h"
#include "tst_what_shows_is_exported.h"

QUENDRAL_TEST_MAIN_GUI(CanvasStateTest, WhatShowsIsExportedTest)
