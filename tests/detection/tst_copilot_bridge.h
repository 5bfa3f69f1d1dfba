/*
 * Declares the Qt Test class for CopilotBridge: Qt runs the private slots as tests, and a slot
 * ending in _data fills the table its namesake is repeated over.
 */
#pragma once

#include <QObject>

class CopilotBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void rectanglesAreExact();
    void exportRects_data();
    void exportRects();
    void stateSurvival_data();
    void stateSurvival();
    void resetAdvancesGenerationAndIgnoresOldCanvases();
    void tagsAreFirstCome();
    void angleAppliesOnItsOwnPageOnly();
    void nonFiniteOcrInputIsIgnored();
    void aBatchPlacesEachRectangleOnce();
    void hasActiveDocument_data();
    void hasActiveDocument();
    void incompletePagesAroundARun();
    void perPageReadsAreBoundsChecked();
};
