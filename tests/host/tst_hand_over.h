/*
 * Declares the test cases as private slots, which Qt Test finds by name and calls in this order. A
 * slot ending in _data fills the rows for the slot of the same name without that ending.
 */
#pragma once

#include <QObject>

class HandOverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picksTheFirstPlainArgument_data();
    void picksTheFirstPlainArgument();
    void madeAbsoluteAgainstTheWorkingFolder();
    void aDashNameIsHandedOverAsAFirstStartOpensIt();
    void judgesFrames_data();
    void judgesFrames();
    void waitsForTheWholeFrame();
    void nonAsciiPathRoundTripsByteForByte();
    void scalesTheWindowForTheMonitor_data();
    void scalesTheWindowForTheMonitor();
    void mapsThePortalPreference_data();
    void mapsThePortalPreference();
};
