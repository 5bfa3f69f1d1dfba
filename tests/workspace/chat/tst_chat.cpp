/*
 * Runs the chat tests in one process, or just the screenshot test when a screenshot directory is
 * set in the environment.
 */
#include "laptop_screen.h"
#include "test_main.h"
#include "tst_chat_controller.h"
#include "tst_chat_real_parts.h"
#include "tst_chat_screenshot.h"
#include "tst_chat_sheet.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Stays ahead of QApplication, because Qt sets up its platform and screens while that object
    // is constructed.
    useLaptopScreen();
    QApplication app(argc, argv);
    // The Xvfb run photographs the sheet only.
    if (qEnvironmentVariableIsSet("QUENDRAL_SCREENSHOT_DIR"))
        return runTests<ChatScreenshotTest>(argc, argv);
    return runTests<ChatControllerTest, ChatSheetTest, ChatRealPartsTest, ChatScreenshotTest>(argc, argv);
}
