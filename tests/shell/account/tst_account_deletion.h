/*
 * Declares the account deletion cases; QTest feeds the _data rows to their namesakes.
 */
#pragma once

#include <QObject>

class AccountDeletionTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void noClientIsNotConnected();
    void leftoverFoldersAreReported_data();
    void leftoverFoldersAreReported();
};
