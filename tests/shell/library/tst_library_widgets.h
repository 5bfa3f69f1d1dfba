/*
 * Declares the Qt Test slots for the library's widgets. Qt Test runs the slots in the order
 * declared here, and a slot ending in _data fills the table its namesake runs through, once per
 * row.
 */
#pragma once

#include <QObject>

class TestLibraryWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyListShowsItsTextsAndNoMenu();
    void renameInTheViewerShowsInTheList();
    void renameRefusesANameAndSaysWhy_data();
    void renameRefusesANameAndSaysWhy();
    void moreMenuOpensInsideTheWindow();
    void deleteInTheViewerRemovesTheDocument();
    void swipePastTheThresholdAsksAndSlidesBack();
    void onePageDocumentHasNoArrowsOrStrip();
    void keysMoveThePagerAndZoomLocksOnlySwiping();
    void libraryTabBuildsAFreshListOnEveryVisit();
    void shareWithoutADesktopSaysWhereTheFileIs_data();
    void shareWithoutADesktopSaysWhereTheFileIs();
    void viewerTakesWheelEscapeAndTellsAWrongPage();
    void barButtonsShowTheKeyboardFocus();
};
