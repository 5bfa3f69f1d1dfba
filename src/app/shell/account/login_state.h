#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quendral {

// What the sign-in and sign-up page shows and does, without widgets. The page owns it; a reply
// that arrives after the page (and so this state) is gone changes nothing and runs nothing.
class LoginState : public QObject {
    Q_OBJECT
public:
    // Pushes the code page for the address and gives its result once it closes.
    using OpenCodeReset = std::function<QCoro::Task<bool>(QString email)>;

    LoginState(std::function<void()> onSuccess, OpenCodeReset openCodeReset, QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &infoMessage() const { return m_infoMessage; }
    bool isSignUp() const { return m_isSignUp; }
    bool obscurePassword() const { return m_obscurePassword; }

    // Either part of the mode switch; clears both messages, also when already selected.
    void setSignUp(bool signUp);
    void toggleObscurePassword();

    // Inputs are read as the action starts and trimmed, passwords included.
    QCoro::Task<> signInWithEmail(QString email, QString password);
    QCoro::Task<> resendConfirmation(QString email);
    QCoro::Task<> resetPassword(QString email);

    // Shown for every action when the build has no backend settings.
    static QString noAccountsText()
    {
        return QStringLiteral("Accounts are not set up in this build, so signing in is not possible. "
                              "Pattern-based redaction works without an account.");
    }

Q_SIGNALS:
    void changed();

private:
    // Shows the failure and lets the page take input again.
    void _endWithError(const QString &message);
    // Without backend settings the build has no accounts: says so instead of a failed attempt
    // that reads like a wrong password. True when it did.
    bool _refuseWithoutAccounts();

    std::function<void()> m_onSuccess;
    OpenCodeReset m_openCodeReset;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_infoMessage;
    bool m_isSignUp = false;
    bool m_obscurePassword = true;
};

} // namespace quendral
