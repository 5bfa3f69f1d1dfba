/*
 * Declares the Qt Test slots for layer words; the _data slot supplies rows to its namesake.
 */
#pragma once

#include <QObject>

class LayerWordsTest : public QObject {
    Q_OBJECT
private slots:
    void confirmedLayerStandsForMisreadWords();
    void unconfirmedLayerChangesNothing_data();
    void unconfirmedLayerChangesNothing();
    void inkNoWordCoversStaysUnread();
    void wordSetInPiecesStaysOneWord();
};
