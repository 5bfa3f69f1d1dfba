/*
 * Declares the tests of the entity kind table and its readers.
 */
#pragma once

#include <QObject>

class EntityKindsTest : public QObject {
    Q_OBJECT
private slots:
    void everyKindIsComplete();
    void everyListHasOnePlacePerKind();
    void everyKindIsReachable();
    void everyKindIsCountedAndLogged();
};
