#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quendral {

class AccountDeletionService;

// The account part of the settings page without widgets: what the Account card shows, the
// deletion dialog's gate and text, and the two flows that end an account's use here.
class SettingsAccountState : public QObject {
    Q_OBJECT
public:
    // onSignedOut returns the workspace to its first page.
    explicit SettingsAccountState(std::function<void()> onSignedOut, AccountDeletionService *deletion = nullptr,
                                  QObject *parent = nullptr);

    // As of now: signed in when the guard gives a client that has a session.
    bool signedIn() const;
    // The signed-in row's title: the user's e-mail, else the one in its metadata, else "Signed in".
    QString accountTitle() const;

    static QString deletionDialogBody();
    // "Delete Forever" is enabled only for exactly this text.
    static bool deleteConfirmEnabled(const QString &typed) { return typed == QLatin1String("DELETE"); }

    // After the sign-out dialog's yes (the page has closed itself): signs out when there is a
    // client, then runs onSignedOut. Never fails.
    QCoro::Task<> signOut();

    // After "Delete Forever": gives the red snack bar's text on failure. On success signs out
    // and runs onSignedOut, and gives the library's warning when folders were left behind.
    struct DeletionOutcome {
        bool success = false;
        QString snackBar; // empty: none
    };
    QCoro::Task<DeletionOutcome> deleteAccount();

private:
    std::function<void()> m_onSignedOut;
    AccountDeletionService *m_deletion;
};

} // namespace quendral
