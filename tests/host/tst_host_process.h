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

private:
    QString guardFolder() const;
    QProcessEnvironment environment() const;
    QString runtimeFolder() const;
    QTemporaryDir m_base;
};
