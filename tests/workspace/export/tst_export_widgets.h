/*
 * Qt Test runs each private slot here as a test of the export sheets and dialogs, except that the
 * two slots ending in _data supply rows for their namesakes.
 */
#pragma once

#include <QObject>

class ExportWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void pageSheetTicks();
    void pageSheetThroughTheDialogs();
    void pageSheetCannotTickAPageThatWasNotLoaded();
    void pageSheetDismissals_data();
    void pageSheetDismissals();
    void pageSheetShowsWhichPagesAreLeftOut();
    void sheetHandsTheKeysBack();
    void questionDialogKeys();
    void progressDialogIgnoresEscape();
    void handOverSheet();
    void sheetsFitALaptopWindow_data();
    void sheetsFitALaptopWindow();
    void tabStaysOnThePageSheet();
    void screenshots();
};
