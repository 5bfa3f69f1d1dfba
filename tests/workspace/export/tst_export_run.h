/*
 * Declares a Qt Test class whose private slots are run one after another, in the order they stand
 * here.
 */
#pragma once

#include <QObject>

class ExportRunTest : public QObject {
    Q_OBJECT
private slots:
    void listsTakeEngineThenDrawnRectangles();
    void expectedCountsArePaintedCounts();
    void storeForgettingAPageTakesItsBarsOffTheCanvas();
    void failurePathClosesEverything();
    void progressTextFollowsThePages();
    void rawExportSkipsEngineLogAndLibrary();
    void rawFailureNamesFirstLine();
    /* A slot ending in _data is no test: Qt Test calls it first to fill rows, then runs the slot
       named without the suffix once per row, so both names change together. */
    void libraryRecord_data();
    void libraryRecord();
    void logBesideThePdf();
    void logCountsAnUntaggedBlackOutAsUnclassified();
    void failedLogLeavesTheExportGoing();
    void originalGoesOnlyWithEveryPage_data();
    void originalGoesOnlyWithEveryPage();
    void logTooLongToNameIsNotOffered_data();
    void logTooLongToNameIsNotOffered();
    void fullLibraryDiskIsToldAtScanAndExport();
    void diskWithRoomForThePdfOnlySaysTheLogIsMissing();
    void exportOfSomePagesLeavesTheOthersUnexported();
    void documentsThatCannotTakeThePdfSayWhy_data();
    void documentsThatCannotTakeThePdfSayWhy();
};
