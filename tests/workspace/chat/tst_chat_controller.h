/*
 * Declares a Qt Test class whose private slots the test runner finds through the meta-object and
 * calls in the order declared here. A slot ending in _data fills the table of rows for the slot
 * that shares its name, which then runs once per row.
 */
#pragma once

#include <QObject>

class ChatControllerTest : public QObject {
    Q_OBJECT
private slots:
    void patternsAreValid();
    void questionTest_data();
    void questionTest();
    void everyKindAfterAWeakVerbIsACommand();
    void suggestionsInTheirOrder();
    void fixedAnswers_data();
    void fixedAnswers();
    void instructionAndOptions();
    void answersNameDesktopControls_data();
    void answersNameDesktopControls();

    void blankLineChangesNothing_data();
    void blankLineChangesNothing();
    void ruleCommandShowsProgressThenReply();
    void failingCommandEndsTheSend();
    void routing_data();
    void routing();
    void routedCommandRunsOnTheEngine();
    void loadingModelIsAwaited_data();
    void loadingModelIsAwaited();
    void modelAnswer_data();
    void modelAnswer();
    void modelFailureFallsBackForTheRun();
    void closedSheetDuringRunTouchesNothing();
    void closedSheetDuringWaitStops();
};
