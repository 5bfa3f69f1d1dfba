/*
 * Qt Test runs these private slots in declaration order; a slot ending in _data supplies the rows
 * for its namesake.
 */
#pragma once

#include <QObject>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchFile_data();
    void launchFile();
    void sweepRemovesEverythingTheProgramLeft();
    void sweepSparesAFolderAnotherInstanceUses();
    void sweepErrors();
    void stepsRunInOrder();
    void failedStepStillStartsRoot_data();
    void failedStepStillStartsRoot();
    void firstLaunchKeepsItsFirstValue();
    void moduleStartTakesTheLaunchFile();
};
