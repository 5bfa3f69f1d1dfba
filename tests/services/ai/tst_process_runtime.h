/*
 * Declares the process runtime tests and the fixture they share: initTestCase() fills the members
 * once, and later tests read them.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace quendral {
// A forward declaration is enough here, because shared_ptr can hold and release an incomplete
// type.
class ProcessRuntime;
}

class ProcessRuntimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void startSaysWhatIsMissing_data();
    void startSaysWhatIsMissing();
    void loadsAndChats();
    void anotherLimitRebuildsAndEndsTheOldChat();
    void oversizedMessageGetsTheOverflowCode();
    void stoppedProcessTimesOutIsKilledAndRestarts();
    void killedProcessFailsTheChatAndRecovers();
    void notAModelFailsTheLoad();
    void brokenProcessesFailWithReadableTexts_data();
    void brokenProcessesFailWithReadableTexts();

private:
    // Holds the generated model file and deletes it along with the test object.
    QTemporaryDir m_dir;
    QString m_model;
    QString m_script;
    QString m_node;
    // One process for the tests that leave it running, to spare its start-up.
    std::shared_ptr<quendral::ProcessRuntime> m_shared;
};
