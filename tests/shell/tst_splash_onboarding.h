/*
 * Declares the splash and onboarding tests; splashFrame runs once for each row that
 * splashFrame_data adds.
 */
#pragma once

#include <QObject>

class TestSplashOnboarding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splashFrame_data();
    void splashFrame();
    void narrowWindowScalesAndCentres();
    void splashCompletesOnce();
    void nextUpToEnterAndSwipeBack();
    void slidesSayWhatIsTrue();
    void enterStoresTheFlag();
    void failedStoreKeepsOnboarding();
};
