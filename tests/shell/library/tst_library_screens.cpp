/*
 * Runs the four library test classes in one process, with the laptop screen set up before the
 * application object exists.
 */
#include "tst_library_poppler.h"
#include "tst_library_widgets.h"
#include "tst_list_model.h"
#include "tst_viewer_model.h"

#include "laptop_screen.h"
#include "test_main.h"

#include <QApplication>

int main(int argc, char **argv)
{
    useLaptopScreen();
    QApplication app(argc, argv);
    return runTests<TestViewerModel, TestListModel, TestLibraryPoppler, TestLibraryWidgets>(argc, argv);
}
