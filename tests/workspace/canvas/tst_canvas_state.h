/*
 * Declares the Qt Test slots for the canvas state; a slot ending in _data supplies the rows its
 * namesake is run with, once per row.
 */
#pragma once

#include <QObject>

class CanvasStateTest : public QObject {
    Q_OBJECT
private slots:
    void placing_data();
    void placing();
    void showsWhatWasPlacedBeforeItWasMade();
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
};
