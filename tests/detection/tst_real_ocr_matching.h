#pragma once

#include <QObject>

// A painted form page through the real Tesseract engine, then the engine's searches.
class RealOcrMatchingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formValuesAreCovered();
};
