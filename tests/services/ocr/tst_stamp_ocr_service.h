/*
 * Declares a Qt Test class: a slot ending in _data fills the rows that the slot of the same name
 * then runs through, one call for each row.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class StampOcrServiceTest : public QObject {
    Q_OBJECT
private slots:
    void inkPredicate_data();
    void inkPredicate();
    void growth_data();
    void growth();
    void filter_data();
    void filter();
    void cropSizeOriginAndInk();
    void cropAtThePageCorner();
    void mapping_data();
    void mapping();
    void savesRgbaAsPng();
    void pageWithoutColouredInkWritesNothing();
    void unreadableImageGivesTheEmptyPair();
    void mapsCropResultsOntoThePage();
    void failingCropOcrDropsEverythingAndCleansUp();

private:
    /* Deleted with its contents when the test object is destroyed. */
    QTemporaryDir m_dir;
};
