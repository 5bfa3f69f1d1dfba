/*
 * Runs the export test classes in one process under a single QApplication. When
 * QUENDRAL_SCREENSHOT_DIR is set, even to an empty value, ExportWidgetsTest runs alone. The result
 * of runTests becomes the exit status.
 */
#include "laptop_screen.h"
#include "test_main.h"
#include "tst_export_checks.h"
#include "tst_export_doubts_real.h"
#include "tst_export_end_to_end.h"
#include "tst_export_generation.h"
#include "tst_export_hand_over.h"
#include "tst_export_ink_boxes.h"
#include "tst_export_run.h"
#include "tst_export_texts.h"
#include "tst_export_turned_pages.h"
#include "tst_export_turned_table.h"
#include "tst_export_widgets.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    useLaptopScreen();
    QApplication app(argc, argv);
    // Moves the writable QStandardPaths locations to test folders, so the tests stay away from the
    // user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // The Xvfb run photographs the page-selection sheet only.
    if (qEnvironmentVariableIsSet("QUENDRAL_SCREENSHOT_DIR"))
        return runTests<ExportWidgetsTest>(argc, argv);
    return runTests<ExportTextsTest, ExportChecksTest, ExportRunTest, ExportHandOverTest, ExportGenerationTest,
                    ExportWidgetsTest, ExportEndToEndTest, ExportInkBoxesTest,
                    ExportTurnedPagesTest, ExportTurnedTableTest, ExportDoubtsRealTest>(argc, argv);
}
