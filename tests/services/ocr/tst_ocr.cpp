/*
 * Gathers seven OCR test classes into one test program; a new class must be added to the macro's
 * list too.
 */
#include "test_main.h"
#include "tst_decoded_page_images.h"
#include "tst_ocr_service.h"
#include "tst_stamp_ocr_service.h"
#include "tst_vision_ocr_channel.h"
#include "tst_layer_words.h"
#include "tst_text_layer.h"
#include "tst_writing_ink.h"

QUENDRAL_TEST_MAIN_GUI(VisionOcrChannelTest, StampOcrServiceTest, OcrServiceTest, DecodedPageImagesTest, WritingInkTest, TextLayerTest, LayerWordsTest)
