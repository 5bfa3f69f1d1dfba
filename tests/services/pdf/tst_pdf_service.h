/*
 * Qt Test runs each private slot as a test, and a slot ending in _data first fills the table of
 * rows for the test of the same name. Renaming one of such a pair without the other breaks that
 * link. The temporary folder is a member, so the tests share it and it is removed when the test
 * object is destroyed.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class PdfServiceTest : public QObject {
    Q_OBJECT
private slots:
    void rendersAtThreeHundredDpi_data();
    void rendersAtThreeHundredDpi();
    void writesNumberedPageImagesIntoANewTempFolder();
    void refusesPagesOutsideTheDocument_data();
    void refusesPagesOutsideTheDocument();
    void rendersOversizedPagesUnderTheCeiling_data();
    void rendersOversizedPagesUnderTheCeiling();
    void refusesImpossiblePageSizes_data();
    void refusesImpossiblePageSizes();
    void rendersPagesOfOneDocumentSideBySide();
    void failsToOpenBadFilesNamingThem_data();
    void failsToOpenBadFilesNamingThem();
    void failsAfterTheDocumentIsClosed();
    void passesAWriteFailureOnAndStaysUsable();
    void aLongScanThatDoesNotFitTheRuntimeFolderGoesToDisk();
    void damagedContentIsNoSilentBlankPage_data();
    void damagedContentIsNoSilentBlankPage();
    void drawsThePixelsOfTheQtBinding_data();
    void drawsThePixelsOfTheQtBinding();
    void keepsAScansOwnJpeg_data();
    void keepsAScansOwnJpeg();

private:
    QString writeFixture(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};
