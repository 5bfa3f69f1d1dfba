#pragma once

#include <QObject>

// Names and card lines drawn as a reader meets them, read by the real Poppler and Tesseract,
// then the engine's passes: what a person can read must be black.
class RealOcrNamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfOfMaskedImages();
    void cardPhoto();
    void signersReadByTesseract();
    void cardLabelsAboveValues();
    void cityLinesAfterStreets();
    void cardLabelsSideBySide();
};
