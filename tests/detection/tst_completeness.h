/*
 * Declares a Qt Test class whose private slots run as test functions in declaration order, after
 * initTestCase, with each _data slot supplying rows to its namesake.
 */
#pragma once

#include <QObject>

class CompletenessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statedTotal_data();
    void statedTotal();
    void warningTexts_data();
    void warningTexts();
    void keywordGate();
    void columnGeometry_data();
    void columnGeometry();
    void inferredRowsCloseTheShortfall();
    void eachPageIsCreditedWithItsOwnRows();
    void repeatedCommandWarnsAgainWithoutCredit();
    void inferredRowsOnAMountedPage();
};
