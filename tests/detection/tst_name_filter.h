/*
 * Declares a Qt Test class in which each slot ending in _data fills the rows that its partner slot
 * then runs through.
 */
#pragma once

#include <QObject>

class NameFilterTest : public QObject {
    Q_OBJECT
private slots:
    void filtersCandidates_data();
    void filtersCandidates();
    void hasKnownFirstName_data();
    void hasKnownFirstName();
    void stripsAccents_data();
    void stripsAccents();

    void tableHasTheExpectedShape();
    void tableOverlapsTheFilterSetsAsDesigned();
    void tableHoldsTheNamedRows();
    void tableDataIsSortedWithAdditionsLast();
};
