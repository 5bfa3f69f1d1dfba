/*
 * Runs all host test classes in one process, one application object serving them all.
 */
#include "test_main.h"
#include "tst_hand_over.h"
#include "tst_ink_boxes.h"
#include "tst_host_process.h"
#include "tst_ocr_reply_builder.h"
#include "tst_page_parts.h"
#include "tst_page_reading_real.h"
#include "tst_pixel_budget.h"
#include "tst_single_instance.h"
#include "tst_tesseract_ocr.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Created before the tests run, since it takes Qt's own options out of argc and argv first.
    QApplication app(argc, argv);
    return runTests<HandOverTest, SingleInstanceTest, HostProcessTest, OcrReplyBuilderTest, PixelBudgetTest, TesseractOcrTest, PagePartsTest, PageReadingRealTest, InkBoxesTest>(argc, argv);
}
