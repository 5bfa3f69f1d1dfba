/*
 * Declares the test slots for the redaction log; a slot ending in "_data" fills the table that Qt
 * Test runs the slot of the same stem against.
 */
#pragma once

#include <QObject>

class RedactionLogTest : public QObject {
    Q_OBJECT
private slots:
    void writesTheHeaderWithoutRecords();
    void writesOneRowPerBlackOut_data();
    void writesOneRowPerBlackOut();
    void countsAndSummarisesCategories();
    void logsOnlyActiveBlackOuts();
    void summaryListsEveryLabelInItsOrder();
    void formatsPercentages_data();
    void formatsPercentages();
    void keepsTheSeriesSineAndCosine();
    void writesEveryCellAsTextASpreadsheetCannotRun_data();
    void writesEveryCellAsTextASpreadsheetCannotRun();
};
