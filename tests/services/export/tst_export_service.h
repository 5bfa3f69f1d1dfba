/*
 * Declares the Qt Test class for the export service; Qt runs the private slots as tests, calls
 * init() before each one, and feeds a test from the slot of the same name ending in _data.
 */
#pragma once

#include "fake_delay.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class ExportServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void leavesNothingReadableUnderABlackOut_data();
    void leavesNothingReadableUnderABlackOut();
    void fitsAndCentresEveryPageOnLetter();
    void skipsEntriesWithoutAPathAndNamesTheFileByTheClock();
    void failsWholeAndLeavesNothingBehind_data();
    void failsWholeAndLeavesNothingBehind();
    void embedsAMixedDocumentPageByPage();
    void libraryOriginalRefusesBrokenPngs_data();
    void libraryOriginalRefusesBrokenPngs();
    void memoryDoesNotGrowWithThePageCount();
    void buildsTheOutputName_data();
    void buildsTheOutputName();
    void aFullDiskGivesNoPdf_data();
    void aFullDiskGivesNoPdf();

private:
    QString tempPath() const;
    QString docsPath() const;
    QStringList leftovers() const;
    /* Held by pointer, so the directory can be replaced while the test object lives; destroying a
       QTemporaryDir removes its files. */
    std::unique_ptr<QTemporaryDir> m_dir;
    quendral::FakeClock m_clock;
};
