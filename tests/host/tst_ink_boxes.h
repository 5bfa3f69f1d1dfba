#pragma once

#include "host/linux/tesseract_ocr_engine.h"

#include <QObject>

// Word boxes from the real engine hold every glyph of their word and nothing of its neighbours.
class InkBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void boxesHoldTheirWordsWhole_data();
    void boxesHoldTheirWordsWhole();
    void cardBoxesHoldTheirWordsWhole_data();
    void cardBoxesHoldTheirWordsWhole();
    void turnedTableHoldsItsWordsWhole_data();
    void turnedTableHoldsItsWordsWhole();
    void turnedTableKeepsRowHeights();
    void denseScanReadInPartsHoldsItsWordsWhole_data();
    void denseScanReadInPartsHoldsItsWordsWhole();
    void rulesAreTakenOutFromTheirLength_data();
    void rulesAreTakenOutFromTheirLength();

private:
    quendral::TesseractOcrEngine m_engine;
};
