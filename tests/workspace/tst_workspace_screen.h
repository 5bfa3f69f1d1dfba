/*
 * Qt Test cases for the workspace screen, found through the meta-object and run in the order
 * declared here.
 */
#pragma once

#include <QObject>

class WorkspaceScreenTest : public QObject {
    Q_OBJECT
private slots:
    /* Paired with its test by the _data suffix alone, so rename both together; it runs first, and
       the test then runs once per row. */
    void toolbarRows_data();
    void toolbarRows();
    void exportChip_data();
    void exportChip();
    void badgeAndLastExport();
    void scanChipStartsScanAndDrawTogglesCurrentPage();
    void keysReachOnlyCurrentCanvas();
    void pageHasTheKeysWhenADocumentOpens_data();
    void pageHasTheKeysWhenADocumentOpens();
    void pageGetsTheKeysBackFromTheAssistant();
    void quickMouseDragDrawsAndWheelTurnsPages();
    void browseFilesOpensThePickedPdf();
    void ocrWarningIgnoresEscape();
    void closingDuringTheLibrarySave_data();
    void closingDuringTheLibrarySave();
    void redactAllCountsOnlyItsOwnFinds();
    void undoAndRedoFollowTheDocumentAcrossPages();
    void screenshots();
};
