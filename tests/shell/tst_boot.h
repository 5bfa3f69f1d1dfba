/*
 * Declares the boot tests. Qt Test runs init() before each of the others, to clear events left
 * over from the test before.
 */
#pragma once

#include <QObject>

class TestBoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void noModelNoBackendSkips();
    void restoredSessionLaterStartsBoot();
    void cachedModelWithoutBackendLoadsAtOnce();
    void signInWhenReadyOrInFlightStartsNothing();
    void cachedModelWaitsFiveSecondsForSession();
    void replayedSessionDuringCheckChecksOnce();
    void failingStartShowsShell();
    void progressRebuildsOncePerPercent();
    void homeFollowsTheFlags();
};
