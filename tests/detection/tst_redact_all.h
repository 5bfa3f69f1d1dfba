/*
 * Declares a Qt Test suite whose private slots the test runner finds through the meta-object; a
 * slot ending in _data fills the table that its namesake reads row by row.
 */
#pragma once

#include <QObject>

class RedactAllTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void summary_data();
    void summary();
    void nameProgressRelay_data();
    void nameProgressRelay();
    void progressTexts();
    void prefixChangesDuringTheNameStep();
    void failingStepBecomesAWarning();
    void warningLinesCarried();
    void pagesFinishedAndClearedForgotten();
    void reapplied_data();
    void reapplied();
    void whatShowsIsExported_data();
    void whatShowsIsExported();
    void aPageAtATime_data();
    void aPageAtATime();
};
