/*
 * Declares the slots that Qt Test runs, in this order, to check how intents are executed.
 */
#pragma once

#include <QObject>

class IntentExecutionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    /* A _data slot fills the table for the test of the same name, which then runs once per row. */
    void confirmation_data();
    void confirmation();
    void noDocument();
    void dispatch_data();
    void dispatch();
    void revealAllKeepsTheStore();
    void nameBranchAddsInferenceAndWarnings();
    void labelIntent();
    void addressRunsBothSearches();
    void pageLimitsOnlyTheToggles();
    void blankTarget_data();
    void blankTarget();
    void foundHint();
    void togglesCountOnlyVisibleBars();
    void secondCommandIsRefused();
    void resetStopsTheRunningCommand();
    void engineDestroyedMidRun();
    void failingPassEndsTheCommand();
};
