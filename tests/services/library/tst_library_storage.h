/*
 * Declares a Qt Test class whose private slots are its tests, run one after another in the order
 * they stand here. A slot whose name ends in _data is no test itself: Qt Test calls it first to
 * fill a table, then runs the slot of the same name once for each row of that table.
 */
#pragma once

#include <QObject>

// Start, index load and rebuild, the sweep, path checks, ids and the file-system seam.
class LibraryStorageTest : public QObject {
    Q_OBJECT
private slots:
    void anIntactIndexLoadsTrustedWithoutRewrite();
    void aDefectiveIndexIsRebuiltAndNothingDeleted_data();
    void aDefectiveIndexIsRebuiltAndNothingDeleted();
    void aTitleThatIsNotUtf8CostsNoOtherTitle_data();
    void aTitleThatIsNotUtf8CostsNoOtherTitle();
    void oneBadEntryCostsOnlyItself_data();
    void oneBadEntryCostsOnlyItself();
    void anIndexThatCannotBeKeptIsNotReplaced();
    void aFullDiskFailsEveryWrite();
    void rebuildAndSweepAcrossTwoStarts();
    void twoProcessesOnOneLibraryKeepEachOthersDocuments();
    void noSweepTakesAFolderAnotherProcessIsFilling();
    void indexWritesKilledMidWayAreSweptOnceTheirWriterIsGone();
    void aFailedRebuildLeavesTheLibraryUntouched();
    void deleteRefusesIdsThatLeaveTheLibrary_data();
    void deleteRefusesIdsThatLeaveTheLibrary();
    void resolveNamesOnlyFilesInsideTheRoot_data();
    void resolveNamesOnlyFilesInsideTheRoot();
    void idsHashTheTimeAndNeverCollide();
    void aFailedRenameKeepsTheIndexWhole();
    void operationsRunInCallOrder();
    void deleteAllCountsFolderFailures();
};
