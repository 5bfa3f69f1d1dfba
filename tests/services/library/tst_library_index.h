/*
 * Declares a Qt Test class whose private slots run as test cases. A slot with a twin named _data
 * runs once for each row the twin adds; the other slots run once.
 */
#pragma once

#include <QObject>

class LibraryIndexTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripChangesNoByte();
    void encodesNewEntriesInFieldOrder();
    void refusesDefects_data();
    void refusesDefects();
    void entryDefectsCostOnlyTheirEntry();
    void loneSurrogateEscapesCostOnlyThemselves_data();
    void loneSurrogateEscapesCostOnlyThemselves();
    void readsStatusAndOptionalKeysLeniently_data();
    void readsStatusAndOptionalKeysLeniently();
    void readsOnlyTheWrittenTimeForm_data();
    void readsOnlyTheWrittenTimeForm();
    void keepsTheContentHashWhereKnown_data();
    void keepsTheContentHashWhereKnown();
};
