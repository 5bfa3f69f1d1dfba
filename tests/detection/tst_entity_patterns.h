/*
 * Declares the test slots for the entity patterns; Qt Test fills each table from the _data slot
 * before running its namesake.
 */
#pragma once

#include <QObject>

class EntityPatternsTest : public QObject {
    Q_OBJECT
private slots:
    void everyPatternIsValid();
    void tableIsInOrder();
    void hits_data();
    void hits();
    void patternListOfType_data();
    void patternListOfType();
    void contextFilter_data();
    void contextFilter();
    void dobPlausible_data();
    void dobPlausible();
    void cityStateZipLine_data();
    void cityStateZipLine();
};
