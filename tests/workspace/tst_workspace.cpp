#include "test_main.h"
#include "tst_workspace_controller.h"
#include "tst_workspace_screen.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTests<WorkspaceControllerTest, WorkspaceScreenTest>(argc, argv);
}
