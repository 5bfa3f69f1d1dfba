/*
 * Declares the guard tests; Qt Test calls cleanup after each test function and data row, not as a
 * test.
 */
#pragma once

#include <QObject>

class SupabaseGuardTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void guardStates_data();
    void guardStates();
    void failedObtainClearsReadinessForTheRun();
    void backendProviderGoesThroughTheGuard();
    void buildSettingsAreEmptyByDefault();
    void challengeIsUnpaddedBase64UrlOfSha256();
    void accountLogsHoldNoSecrets();
};
