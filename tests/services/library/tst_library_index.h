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
    void readsStatusAndOptionalKeysLeniently_data();
    void readsStatusAndOptionalKeysLeniently();
    void readsOnlyTheWrittenTimeForm_data();
    void readsOnlyTheWrittenTimeForm();
};
