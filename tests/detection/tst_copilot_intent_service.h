#pragma once

#include <QObject>

// The command router: the answer parser, its instruction, and its guarded model call on a
// scripted runtime.
class CopilotIntentServiceTest : public QObject {
    Q_OBJECT
private slots:
    void parsesTheModelsAnswer_data();
    void parsesTheModelsAnswer();
    void jsonValuesReadAsText_data();
    void jsonValuesReadAsText();
    void instructionIsExact();
    void patternsAreValid();
    void notReadyMakesNoModelCall();
    void asksWithTheRoutersOptions();
    void contextFitsMessageAndReply_data();
    void contextFitsMessageAndReply();
    void countsOnTheHeldModelWithoutASwitch();
    void failedCallSwitchesModelUseOff_data();
    void failedCallSwitchesModelUseOff();
};
