/*
 * Declares the dashboard's test slots, which Qt Test runs in the order given, with each _data slot
 * supplying the rows for its namesake.
 */
#pragma once

#include <QObject>

class TestDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void header_data();
    void header();
    void formatCount_data();
    void formatCount();
    void styleTapsToggleAndStore();
    void actionsReachCallbacks();
    void keyboardFocusShowsAndReachesTheAssistant();
    void withoutBackendSaysAccountsAreNotSetUp();
    void shieldedCountFollowsTheLibraryWhenShownAgain();
};
