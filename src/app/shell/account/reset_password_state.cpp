/*
 * Checks a new password, sends it through the backend client and keeps the flags a page reads,
 * sending changed() after each step. Invalid input ends before the client is asked for, so it
 * never counts as loading.
 */
#include "reset_password_state.h"

#include "shell/account/auth_types.h"
#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

#include <QPointer>

namespace quendral {

void ResetPasswordState::toggleObscure()
{
    m_obscure = !m_obscure;
    Q_EMIT changed();
}

QCoro::Task<> ResetPasswordState::updatePassword(QString newPassword, QString confirmation)
{
    newPassword = newPassword.trimmed();
    confirmation = confirmation.trimmed();
    std::optional<QString> invalid;
    // The first failing test gives the message: "abc" against "abd" is reported as too short, not
    // as a mismatch.
    if (newPassword.isEmpty())
        invalid = QStringLiteral("Please enter a new password.");
    else if (newPassword.size() < 6)
        invalid = QStringLiteral("Password must be at least 6 characters.");
    else if (newPassword != confirmation)
        invalid = QStringLiteral("Passwords do not match.");
    if (invalid) {
        m_errorMessage = invalid;
        Q_EMIT changed();
        co_return;
    }
    // The object may be deleted during the wait; this pointer then turns null and no member is
    // touched.
    QPointer<ResetPasswordState> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    // The failure is held in a local until the pointer has been checked.
    std::optional<QString> failed;
    try {
        auto client = SupabaseGuard::requireClient();
        co_await client->updatePassword(newPassword);
    } catch (const AuthFailure &failure) {
        failed = failure.message();
    } catch (const std::exception &) {
        failed = QStringLiteral("Failed to update password. Please try again.");
    }
    if (!self)
        co_return;
    if (failed)
        m_errorMessage = failed;
    else
        m_success = true;
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace quendral
