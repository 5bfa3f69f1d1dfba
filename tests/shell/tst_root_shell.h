/*
 * Declares two test classes, TestRootShell for file opening, tabs and page stacking, and
 * TestGuardedZone for exceptions, which main runs one after the other.
 */
#pragma once

#include <QObject>

class TestRootShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openFileHandler();
    void openFileOverTheChannel();
    void initialFileFromHost();
    void libraryRebuiltOnEveryChoice();
    void tabsShowTheKeyboardFocus();
    void rootWidgetWalksSplashOnboardingShell();
    void pagesStackOverTheHome();
};

class TestGuardedZone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void throwsAreReportedAndTheLoopGoesOn();
    void throwingFactoryShowsFriendlyText();
};
