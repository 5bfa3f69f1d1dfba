/*
 * Names PdfServiceTest as the class the shared main macro takes.
 */
#include "test_main.h"
#include "tst_pdf_service.h"

QUENDRAL_TEST_MAIN_GUI(PdfServiceTest)
