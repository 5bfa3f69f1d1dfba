/*
 * Carries out signing in, signing up, resending the confirmation and starting a password reset,
 * without any widgets. The three coroutines follow one pattern: refuse if no backend is ready,
 * check the input, mark the state as loading, send the request, then publish the result through
 * changed. The owner may be destroyed during a wait, so each holds a QPointer to this object and
 * returns without touching members once it is null. Success is handed to the onSuccess callback,
 * and failures end in _endWithError.
 */
#include "login_state.h"

#include "services/log_categories.h"
#include "shell/account/auth_types.h"
#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

#include <QPointer>

namespace quendral {

LoginState::LoginState(std::function<void()> onSuccess, OpenCodeReset openCodeReset, QObject *parent)
    : QObject(parent), m_onSuccess(std::move(onSuccess)), m_openCodeReset(std::move(openCodeReset))
{
}

// Switching tabs also clears both messages, since they belong to what was tried in the other mode.
void LoginState::setSignUp(bool signUp)
{
    m_isSignUp = signUp;
    m_errorMessage.reset();
    m_infoMessage.reset();
    Q_EMIT changed();
}

void LoginState::toggleObscurePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT changed();
}

// Signs in or signs up, depending on the mode. Input is checked before anything is sent: empty
// fields first, then the length of the trimmed password, so "abc12 " counts as 5 and is refused.
QCoro::Task<> LoginState::signInWithEmail(QString email, QString password)
{
    if (_refuseWithoutAccounts())
        co_return;
    email = email.trimmed();
    password = password.trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        m_errorMessage = QStringLiteral("Please enter your email and password.");
        Q_EMIT changed();
        co_return;
    }
    if (password.size() < 6) {
        m_errorMessage = QStringLiteral("Password must be at least 6 characters.");
        Q_EMIT changed();
        co_return;
    }
    QPointer<LoginState> self(this);
    m_isLoading = true;
    // Only the error is cleared. A notice about the confirmation email stays, and with it the
    // resend link, in case this attempt fails.
    m_errorMessage.reset();
    Q_EMIT changed();
    // Fixed before the first wait, so the reply is handled for the mode the request was made in.
    const bool signUp = m_isSignUp;
    try {
        auto client = SupabaseGuard::requireClient();
        if (signUp) {
            const SignUpResult result = co_await client->signUp(email, password);
            if (!self)
                co_return;
            // A session together with a user means the account can be used right away. Otherwise
            // the address has yet to be confirmed, so the page returns to sign-in mode with a
            // notice.
            if (result.session && !result.user.isEmpty()) {
                m_onSuccess();
                co_return;
            }
            m_errorMessage.reset();
            m_infoMessage = QStringLiteral("Check your email and click the confirmation link, then come back here and sign in.");
            m_isLoading = false;
            m_isSignUp = false;
            Q_EMIT changed();
        } else {
            co_await client->signInWithPassword(email, password);
            if (!self)
                co_return;
            // The page stays busy; closing it is the caller's step.
            m_onSuccess();
        }
    } catch (const AuthFailure &failure) {
        qCDebug(lcAccount).noquote() << "Email auth error: " + failure.message();
        if (!self)
            co_return;
        // A refusal by the backend is shown in its own words, while other failures get the fixed
        // sentence below.
        _endWithError(failure.message());
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "Email auth error: " + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        _endWithError(QStringLiteral("Authentication failed. Please try again."));
    }
}

QCoro::Task<> LoginState::resendConfirmation(QString email)
{
    if (_refuseWithoutAccounts())
        co_return;
    email = email.trimmed();
    if (email.isEmpty()) {
        m_errorMessage = QStringLiteral("Enter your email address first.");
        Q_EMIT changed();
        co_return;
    }
    QPointer<LoginState> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    try {
        auto client = SupabaseGuard::requireClient();
        co_await client->resendSignUpConfirmation(email);
        if (!self)
            co_return;
        m_infoMessage = QStringLiteral("Confirmation email resent to ") + email;
        m_isLoading = false;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "Resend error: " + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        _endWithError(QStringLiteral("Failed to resend. Please try again."));
    }
}

// Sends the recovery email, then opens the code page and waits for it. A completed reset counts as
// a sign-in and runs onSuccess; going back leaves this page as it was.
QCoro::Task<> LoginState::resetPassword(QString email)
{
    if (_refuseWithoutAccounts())
        co_return;
    email = email.trimmed();
    if (email.isEmpty()) {
        m_errorMessage = QStringLiteral("Enter your email address first.");
        Q_EMIT changed();
        co_return;
    }
    QPointer<LoginState> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    m_infoMessage.reset();
    Q_EMIT changed();
    try {
        auto client = SupabaseGuard::requireClient();
        co_await client->sendPasswordRecovery(email);
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "Reset password error: " + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        _endWithError(QStringLiteral("Failed to send reset email. Please try again."));
        co_return;
    }
    if (!self)
        co_return;
    // The loading state ends before the code page opens, so the form is usable again when the user
    // comes back from it.
    m_isLoading = false;
    Q_EMIT changed();
    // A local copy keeps the callback alive through the wait, even if this object is destroyed
    // while the code page is open.
    OpenCodeReset open = m_openCodeReset;
    if (!open)
        co_return;
    QCoro::Task<bool> codePage = open(email);
    const bool done = co_await std::move(codePage);
    if (self && done)
        m_onSuccess();
}

// Ends the operation with an explanation when no backend is ready. It returns true if the caller
// must stop, and comes first in each coroutine, ahead of the input checks.
bool LoginState::_refuseWithoutAccounts()
{
    if (SupabaseGuard::backendReady())
        return false;
    m_infoMessage.reset();
    _endWithError(noAccountsText());
    return true;
}

// Leaves the info message alone, so callers that want it gone clear it beforehand, as
// _refuseWithoutAccounts does.
void LoginState::_endWithError(const QString &message)
{
    m_errorMessage = message;
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace quendral
