/*
 * Declares the Qt Test slots for the viewer's model. The runner calls the private slots in
 * declaration order; a slot ending in _data fills the table its namesake then runs through, so the
 * paired names must match.
 */
#pragma once

#include <QObject>

class TestViewerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryStates_data();
    void entryStates();
    void switchKeepsOrClampsThePage();
    void viewOriginalAsksFirst();
    void goToPageParse_data();
    void goToPageParse();
    void jumpToPageAsksWithCurrentPage();
    void keysAtTheBoundsAreConsumed();
    void pageMovesWhileLoadingDoNothing();
    void failedRenderIsRetriedAndNoImageIsKept();
    void staleRenderLandsNowhere();
    void renderAfterTheViewerWentLandsNowhere();
    void renameTrimsAndIgnoresBlanks();
    void deleteOfTheActiveEntryIsRefused();
    void deleteOfAnotherEntryClosesTheViewer();
    void libraryFailureIsReportedOnceAndStateKept();
    void formats_data();
    void formats();
};
