/*
 * Declares a Qt Test class in which each slot ending in _data supplies rows to its namesake test.
 */
#pragma once

#include <QObject>

class ExportInkBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void accountValueBlackedOutToItsInk();
    void cardValuesBlackedOutWhole_data();
    void cardValuesBlackedOutWhole();
    void denseScanValuesUnreadableBesideTheirBars_data();
    void denseScanValuesUnreadableBesideTheirBars();
};
