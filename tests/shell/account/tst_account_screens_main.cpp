/*
 * Hands both widget test classes to runTests under one QApplication, which widgets need.
 */
#include "test_main.h"
#include "tst_account_screens.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTests<AccountScreensTest, SettingsScreenTest>(argc, argv);
}
