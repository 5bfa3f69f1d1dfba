/*
 * Combines the five library test classes into one test program through a shared main macro.
 */
#include "test_main.h"
#include "tst_library_index.h"
#include "tst_library_pdf.h"
#include "tst_library_service.h"
#include "tst_library_storage.h"
#include "tst_pending_file_path.h"

QUENDRAL_TEST_MAIN_GUI(LibraryIndexTest, LibraryStorageTest, LibraryServiceTest, LibraryPdfTest, PendingFilePathTest)
