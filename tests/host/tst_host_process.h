#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// Real quendral processes, offscreen, with a private runtime folder and home.
class HostProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void secondStartSendsTheAbsolutePathAndExits();
    void secondStartWithFlagsOnlySendsNoPath();
    void primaryRunsOnAndALockLeftByAKillIsTakenOver();
    void runningProgramReceivesTheHandedOverFile();
    void startsUnderAnotherRuntimeFolderAreOneInstance();
    void anUnreadableLockStillEndsInAWindow();
    void aSessionsSignalQuitsLeavingNoPageBehind_data();
    void aSessionsSignalQuitsLeavingNoPageBehind();
    void aFileOnTheCommandLineThatCannotBeOpenedIsRefusedWithWhy_data();
    void aFileOnTheCommandLineThatCannotBeOpenedIsRefusedWithWhy();

private:
    QString guardFolder() const;
    QProcessEnvironment environment() const;
    QString runtimeFolder() const;
    // Past the onboarding, so that a file given at start is opened at once.
    void skipOnboarding() const;
    QTemporaryDir m_base;
};
