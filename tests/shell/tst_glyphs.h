/*
 * Declares one glyph check, run once per row of its _data slot.
 */
#pragma once

#include <QObject>

class TestGlyphs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySymbolTheScreensDrawHasAFont_data();
    void everySymbolTheScreensDrawHasAFont();
};
