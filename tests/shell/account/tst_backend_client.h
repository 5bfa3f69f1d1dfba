/*
 * Declares the Qt Test slots for the backend client, from settings and headers through account
 * calls and function replies to session renewal and sign-out. Qt Test finds private slots through
 * the meta-object and runs them in declared order. A slot ending in _data is not a test: it is
 * called first to fill the rows of the slot with the same base name, so the two must be renamed
 * together.
 */
#pragma once

#include <QObject>

class BackendClientTest : public QObject {
    Q_OBJECT
private slots:
    void initializeRefusesUnusableSettings_data();
    void initializeRefusesUnusableSettings();
    void headersCarryTheAnonKeyUntilSignedIn();
    void signUpSendsTheChallengeOfTheKeptVerifier();
    void signUpWithAutoConfirmSignsIn();
    void accountCallsSendTheTableBodies();
    void recoveryCodeAndPasswordUpdateReportEvents();
    void updateWithoutSessionIsRefused();
    void refusalsCarryMessageStatusAndCode_data();
    void refusalsCarryMessageStatusAndCode();
    void plainFailuresAreNotRefusals_data();
    void plainFailuresAreNotRefusals();
    void stallEndsAtTheTimeLimit();
    void rateLimitAfterRepeatedCalls();
    void functionRepliesAreDecodedByType_data();
    void functionRepliesAreDecodedByType();
    void functionFailureCarriesStatusBodyAndReason();
    void lateListenerGetsTheLatestEventFirstQueued();
    void expiredStoredSessionIsRenewedAfterTheInitialEvent();
    void refusedRenewalSignsOutAndForgetsTheEntry();
    void offlineRenewalKeepsTheSessionAndRetries();
    void concurrentRequestsShareOneRenewal();
    void renewalFinishingAfterSignOutChangesNothing();
    void signOutNeverFails_data();
    void signOutNeverFails();
};
