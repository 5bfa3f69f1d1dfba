/*
 * Declares the tests of the account states, which need no widgets. Qt Test runs the private slots
 * in the order declared, takes a test's rows from the slot with the same name plus _data, and
 * calls cleanup() after each row.
 */
#pragma once

#include <QObject>

class AccountStatesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void signInValidation_data();
    void signInValidation();
    void signInFailures_data();
    void signInFailures();
    void signUpAwaitingConfirmationShowsTheNotice();
    void signUpWithSessionSucceeds();
    void resendAndResetStart();
    void friendlyErrors_data();
    void friendlyErrors();
    void codeInputFilter_data();
    void codeInputFilter();
    void codeFormCheck_data();
    void codeFormCheck();
    void verifiedCodeIsNotSentAgain();
    void resendCooldownCountsDown();
    void backWhileARequestRuns();
    void newPasswordPage();
    void deleteGate_data();
    void deleteGate();
    void accountTitle_data();
    void accountTitle();
    void deletionEndsTheAccountOrTouchesNothing_data();
    void deletionEndsTheAccountOrTouchesNothing();
    void signOutOfflineStillRunsOnSignedOut();
};
