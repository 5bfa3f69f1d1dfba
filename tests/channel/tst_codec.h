/*
 * Declares the codec tests; a slot ending in _data supplies the rows for the slot with the same
 * name.
 */
#pragma once

#include <QObject>

class CodecTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void nullAndAbsentKeyStayDistinct();
    void nonStringKeysKeepTheirTypes();
    void envelopes();
    void everyTruncationIsRejected();
    void malformedInputIsRejected_data();
    void malformedInputIsRejected();
    void mutatedInputNeverCrashes();
};
