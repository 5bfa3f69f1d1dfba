/*
 * Declares the data-driven test of the OCR reply's layout.
 */
#pragma once

#include <QObject>

class OcrReplyBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void buildsSpansTextAndBoxes_data();
    void buildsSpansTextAndBoxes();
};
