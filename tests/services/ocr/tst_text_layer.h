/*
 * Declares the Qt Test slots that check OCR words against a page's text layer.
 */
#pragma once

#include <QObject>

class TextLayerTest : public QObject {
    Q_OBJECT
private slots:
    void layerConfirmsTheTextAtItsPlace_data();
    void layerConfirmsTheTextAtItsPlace();
    void unsureIdVouchesOnlyWhereTheLayerHoldsIt_data();
    void unsureIdVouchesOnlyWhereTheLayerHoldsIt();
};
