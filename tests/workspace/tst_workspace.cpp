/*
 * Creates the one QApplication that widgets need, then hands the workspace test classes to
 * runTests; QUENDRAL_SCREENSHOT_DIR, even when set to an empty value, narrows the run to
 * WorkspaceScreenTest.
 */
#include "test_main.h"
#include "tst_dialog_waits.h"
#include "tst_page_display.h"
#include "tst_workspace_controller.h"
#include "tst_workspace_dialogs.h"
#include "tst_workspace_layout.h"
#include "tst_workspace_screen.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The Xvfb run photographs the screens only.
    if (qEnvironmentVariableIsSet("QUENDRAL_SCREENSHOT_DIR"))
        return runTests<WorkspaceScreenTest>(argc, argv);
    return runTests<DialogWaitTest, WorkspaceControllerTest, WorkspaceScreenTest, WorkspaceDialogsTest, PageDisplayTest, WorkspaceLayoutTest>(argc, argv);
}
