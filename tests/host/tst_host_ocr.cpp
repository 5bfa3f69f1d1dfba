/*
 * Builds a smaller test program from just two OCR test classes.
 */
#include "test_main.h"
#include "tst_ocr_reply_builder.h"
#include "tst_tesseract_ocr.h"

QUENDRAL_TEST_MAIN_GUI(OcrReplyBuilderTest, TesseractOcrTest)
