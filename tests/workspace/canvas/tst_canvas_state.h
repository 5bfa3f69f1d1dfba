#pragma once

#include <QObject>

class CanvasStateTest : public QObject {
    Q_OBJECT
private slots:
    void addAdHocRects_data();
    void addAdHocRects();
    void shortLabelsAndAnglesGiveDefaults();
    void handOverFillsTheParallelLists();
    void toggleRectsByText_data();
    void toggleRectsByText();
    void togglingToTheCurrentStateChangesNothing();
    void toggleRectsByPattern();
    void toggleRectsByLabelAdjacency_data();
    void toggleRectsByLabelAdjacency();
    void togglesIgnoreRemoval();
    void undoRedo_data();
    void undoRedo();
    void hapticPulses();
    void storeRecordsEverySwitch();
    void paintsOnlyWhatTheStoreLists();
};
