/*
 * Declares the Qt Test slots for the workspace's dialogs; init() runs before each test, and
 * `_data` slots supply their namesakes' rows.
 */
#pragma once

#include <QObject>

class WorkspaceDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void leavingAsksBeforeReviewWorkIsLost_data();
    void leavingAsksBeforeReviewWorkIsLost();
    void clearPageTakesOnlyAClick_data();
    void clearPageTakesOnlyAClick();
    void refusalsAreSaidOnScreen_data();
    void refusalsAreSaidOnScreen();
    void snackBarStaysItsTimeOnScreen();
};
