/*
 * Declares the Poppler rasteriser tests; each _data slot fills the table for the test it is named
 * after.
 */
#pragma once

#include <QObject>

class TestLibraryPoppler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pixelBudget_data();
    void pixelBudget();
    void letterPageAndThumbnailSizes();
    void hugePageIsScaledToTheBudget();
    void closingMidRenderFreesNothingInUse();
    void unopenableFiles_data();
    void unopenableFiles();
};
