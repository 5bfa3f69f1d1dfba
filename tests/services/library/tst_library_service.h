/*
 * Declares the Qt Test cases for creating, exporting, sharing, renaming and deleting library
 * entries. The test runner calls the private slots in the order they are declared. A slot whose
 * name ends in _data is no test itself: it fills the table whose rows the slot of the same name
 * without the suffix then runs through.
 */
#pragma once

#include <QObject>

// The operations on entries.
class LibraryServiceTest : public QObject {
    Q_OBJECT
private slots:
    void nothingWorksBeforeInit();
    void createCopiesTheSourceAndDrawsAThumbnail();
    void createWithoutAnyInputWritesNoOriginal_data();
    void createWithoutAnyInputWritesNoOriginal();
    void createFailsOnBadPageImagesAndAddsNoEntry_data();
    void createFailsOnBadPageImagesAndAddsNoEntry();
    void secondExportReplacesTheRedactedFile();
    void anUnredactedCopyKeepsFileAndStatus();
    void aFailedCopyKeepsTheEarlierExport();
    void deletingTheOriginalMarksExported();
    void originalStaysUnlessTheCopyHoldsEveryPage();
    void unknownIdsChangeAndWriteNothing();
    void deleteDocumentOfAnUnknownIdStillDeletesItsFolder();
    void deleteAllOnAnEmptyLibraryClearsEveryFolder();
    void markSharedSetsBothTimesAlike();
    void handedOutEntriesSeeChanges();
    void theSameContentIsOneEntry_data();
    void theSameContentIsOneEntry();
    void anEntryFromBeforeTheHashIsFoundByItsOriginal();
    void renameRefusesANameAndSaysWhy_data();
    void renameRefusesANameAndSaysWhy();
};
