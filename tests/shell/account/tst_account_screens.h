/*
 * Declares the Qt Test classes that drive the account and settings pages through their widgets. Qt
 * Test runs the private slots in the order they are declared, and a slot ending in _data fills the
 * rows for the slot of the same name without that ending.
 */
#pragma once

#include <QObject>

// The account pages as widgets: what the states' own tests cannot see (inputs, boxes, buttons,
// pages pushed and closed, dialogs).
class AccountScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when the row failed.
    void cleanup();
    void loginFormThroughTheWidgets_data();
    void loginFormThroughTheWidgets();
    void signUpAwaitingConfirmationKeepsTheInputs();
    void escapeClosesLikeBack();
    void enterInThePasswordSignsIn();
    void codePageResultReachesTheSignInPage();
    void codeInputFilterOnTheField_data();
    void codeInputFilterOnTheField();
    void verifiedCodeHidesItsInputAndResend();
    void resendButtonFollowsTheCooldown();
    void newPasswordPageShowsItsConfirmation();
};

class SettingsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void accountCardFollowsTheSignIn();
    void deleteForeverFollowsTheTypedText_data();
    void deleteForeverFollowsTheTypedText();
    void deletion_data();
    void deletion();
    void signOutClosesThePageFirst();
    void privacySwitchIsStoredAtOnce();
    void linksOpenOnlyWhenSet();
    void linksThatCannotOpenSaySo_data();
    void linksThatCannotOpenSaySo();
    void escapeLeavesSettings();
};
