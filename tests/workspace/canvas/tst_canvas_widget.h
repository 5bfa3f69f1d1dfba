/*
 * Declares the Qt Test slots for the canvas widget; those ending in _data supply the rows for the
 * slot of the same name.
 */
#pragma once

#include <QObject>

class CanvasWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void drawing_data();
    void drawing();
    void secondTouchCancelsDrawing();
    void tap_data();
    void tap();
    void popoverEntryRemovesAndRestores();
    void keys_data();
    void keys();
    void arrowsScrollEnclosingArea();
    void paintedPixels();
    void badgeAfterClearPage();
    void undecodableImageShowsNoOverlay();
};
