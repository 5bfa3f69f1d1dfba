/*
 * Declares a Qt Test class whose private slots are the tests: the runner calls initTestCase first,
 * and a slot ending in _data supplies the rows for its namesake.
 */
#pragma once

#include <QObject>

class ExportEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void letterPdfWithPii();
    void orientationSixJpeg();
    void bilevelScanOfFewKilobytesIsRedacted_data();
    void bilevelScanOfFewKilobytesIsRedacted();
    void pageWithWritingOcrMissedIsNamedBeforeExport_data();
    void pageWithWritingOcrMissedIsNamedBeforeExport();
    void damagedPdfPageIsNoSilentBlankPage_data();
    void damagedPdfPageIsNoSilentBlankPage();
    void pageThatCannotBeLoadedIsLeftOutOfTheExport();
};
