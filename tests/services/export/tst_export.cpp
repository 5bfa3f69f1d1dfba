/*
 * Gathers the five export test classes into one GUI test program through a shared main macro.
 */
#include "test_main.h"
#include "tst_export_files.h"
#include "tst_export_service.h"
#include "tst_image_pdf_writer.h"
#include "tst_page_compositor.h"
#include "tst_redaction_log.h"

QUENDRAL_TEST_MAIN_GUI(PageCompositorTest, ExportServiceTest, ImagePdfWriterTest, RedactionLogTest, ExportFilesTest)
