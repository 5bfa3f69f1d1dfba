/*
 * Runs the password reset by code: it filters the typed code, counts down to the next allowed
 * resend, and talks to the backend to verify the code and then set the password. Each step stores
 * its outcome in members and emits changed, from which a view redraws itself. The two network
 * operations are coroutines that may outlive this object, so they hold a QPointer to it and check
 * that before touching members after a wait. Verification and password change are separate
 * requests, and m_codeVerified remembers that the first succeeded, so a retry repeats only the
 * second.
 */
#include "code_password_reset_state.h"

#include "services/ecma_regex.h"
#include "services/log_categories.h"
#include "shell/account/auth_types.h"
#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

#include <QPointer>

namespace quendral {

CodePasswordResetState::CodePasswordResetState(QString email, Close close, Delay &delay, QObject *parent)
    : QObject(parent), m_email(std::move(email)), m_close(std::move(close)), m_delay(delay)
{
}

CodePasswordResetState::~CodePasswordResetState() = default;

QString CodePasswordResetState::heading() const { return QStringLiteral("Enter the 6-digit code from the email"); }

QString CodePasswordResetState::explanation() const
{
    return QStringLiteral("We sent a code to ") + m_email
        + QStringLiteral(". Enter it below and choose a new password (at least 6 characters). Use the code only — "
                            "don't click the link in the email, which uses the code up.");
}

// Accepts 6 to 10 digits although the texts speak of 6: "12345" fails, "123456" and "1234567890"
// pass. The upper bound equals the cap in filterCode. The pattern is built on the first call and
// shared afterwards.
const QRegularExpression &CodePasswordResetState::codePattern()
{
    static const QRegularExpression pattern = ecmaRegex(QStringLiteral("^\\d{6,10}$"));
    return pattern;
}

QString CodePasswordResetState::filterCode(const QString &text)
{
    // ASCII digits only: QChar::isDigit would also let other scripts' digits through.
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
        // Stops at the tenth digit, so the rest of a long paste is dropped: "123456789012" gives
        // "1234567890".
        if (digits.size() == 10)
            break;
    }
    return digits;
}

void CodePasswordResetState::editCode(const QString &text)
{
    m_code = filterCode(text);
    Q_EMIT changed();
}

void CodePasswordResetState::toggleObscure()
{
    m_obscure = !m_obscure;
    Q_EMIT changed();
}

QString CodePasswordResetState::resendLabel() const
{
    if (m_resendSeconds >= 1)
        return QStringLiteral("Resend code (%1 s)").arg(m_resendSeconds);
    return QStringLiteral("Resend code");
}

// Starts a countdown of 60 one-second ticks, or starts it over if one is running. Each countdown
// gets its own context object for its scheduled ticks, and the old one is destroyed first.
void CodePasswordResetState::startResendCooldown()
{
    m_resendTimer.reset();
    m_resendSeconds = 60;
    Q_EMIT changed();
    m_resendTimer = std::make_unique<QObject>();
    m_delay.schedule(std::chrono::seconds(1), m_resendTimer.get(), [this] { _tick(); });
}

// Takes one second off and schedules the next tick while any remain. From 60 the label runs down
// to "(1 s)", and the sixtieth tick reaches 0, which enables the resend button and schedules
// nothing more.
void CodePasswordResetState::_tick()
{
    --m_resendSeconds;
    if (m_resendSeconds > 0) {
        QObject *timer = m_resendTimer.get();
        m_delay.schedule(std::chrono::seconds(1), timer, [this] { _tick(); });
    } else {
        // Destroying the context from inside its own callback is left to the event loop.
        m_resendTimer.release()->deleteLater();
    }
    Q_EMIT changed();
}

// Turns a backend refusal into text for the user. The checks run in order and the first match
// wins, so a message containing "expired" or "invalid" is reported as a code problem whatever its
// error code. Matching uses a lower-case copy of the message, which makes it independent of
// capitals.
QString CodePasswordResetState::friendlyError(const AuthFailure &failure)
{
    const QString code = failure.code();
    const QString message = failure.message().toLower();
    if (code == QLatin1String("otp_expired") || message.contains(QLatin1String("expired"))
        || message.contains(QLatin1String("invalid")))
        return QStringLiteral("That code is incorrect or has expired. Check the newest email, or tap \"Resend code\".");
    if (code == QLatin1String("over_email_send_rate_limit") || failure.status() == QLatin1String("429")
        || message.contains(QLatin1String("rate limit")) || message.contains(QLatin1String("security purposes")))
        return QStringLiteral("Please wait a minute before requesting another code.");
    if (code == QLatin1String("same_password"))
        return QStringLiteral("Choose a password different from your old one.");
    // The server's own message is passed on unchanged here, in its original capitals, instead of a
    // fixed sentence.
    if (code == QLatin1String("weak_password"))
        return failure.message();
    return QStringLiteral("Something went wrong. Please try again.");
}

// Asks for another code and shows the page as busy meanwhile. Only a successful send restarts the
// countdown; after a failure the resend button can be used again at once.
QCoro::Task<> CodePasswordResetState::resendCode()
{
    QPointer<CodePasswordResetState> self(this);
    m_isSubmitting = true;
    m_errorMessage.reset();
    m_infoMessage.reset();
    Q_EMIT changed();
    const QString email = m_email;
    try {
        auto client = SupabaseGuard::requireClient();
        co_await client->sendPasswordRecovery(email);
        if (!self)
            co_return;
        // The field is emptied because the message now asks for the code from the newest email.
        m_code.clear();
        m_infoMessage = QStringLiteral("A new code was sent to ") + m_email + QStringLiteral(". Use the code from the newest email.");
        m_isSubmitting = false;
        // Emits changed itself, which also publishes the cleared code, the message and the end of
        // the busy state set just above.
        startResendCooldown();
    } catch (const AuthFailure &failure) {
        qCDebug(lcAccount).noquote() << "Resend reset code error: " + failure.code() + QLatin1Char(' ') + failure.message();
        if (!self)
            co_return;
        m_errorMessage = friendlyError(failure);
        m_isSubmitting = false;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "Resend reset code error: " + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("Couldn't send a new code. Check your connection and try again.");
        m_isSubmitting = false;
        Q_EMIT changed();
    }
}

// Checks the input locally, then verifies the code and sets the password. The arguments are taken
// by value, since the coroutine still needs them after its caller has returned. On success the
// busy flag stays set and the page is closed; on failure it is cleared so the user can try again.
QCoro::Task<> CodePasswordResetState::submit(QString newPassword, QString confirmation)
{
    const QString code = m_code.trimmed();
    // Outer spaces are removed before the length check, so " abc12 " counts as 5 characters and is
    // refused. LoginState trims the password in the same way, so both pages treat the same input
    // alike.
    newPassword = newPassword.trimmed();
    confirmation = confirmation.trimmed();
    // After a successful verification the code is no longer checked, because a retry does not send
    // it again.
    if (!m_codeVerified && !codePattern().match(code).hasMatch()) {
        m_errorMessage = QStringLiteral("Enter the 6-digit code from the email.");
        Q_EMIT changed();
        co_return;
    }
    if (newPassword.size() < 6) {
        m_errorMessage = QStringLiteral("Password must be at least 6 characters.");
        Q_EMIT changed();
        co_return;
    }
    if (newPassword != confirmation) {
        m_errorMessage = QStringLiteral("Passwords do not match.");
        Q_EMIT changed();
        co_return;
    }
    QPointer<CodePasswordResetState> self(this);
    m_isSubmitting = true;
    m_errorMessage.reset();
    m_infoMessage.reset();
    Q_EMIT changed();
    const QString email = m_email;
    const bool verified = m_codeVerified;
    try {
        auto client = SupabaseGuard::requireClient();
        if (!verified) {
            co_await client->verifyRecoveryCode(email, code);
            // If the page went away during verification, only the members are skipped. The
            // password change below still goes ahead, as it needs nothing but locals.
            if (self) {
                m_codeVerified = true;
                Q_EMIT changed();
            }
        }
        co_await client->updatePassword(newPassword);
        if (!self)
            co_return;
        m_close(true);
    } catch (const AuthFailure &failure) {
        qCDebug(lcAccount).noquote() << "Code password reset error: " + failure.code() + QLatin1Char(' ') + failure.message();
        if (!self)
            co_return;
        m_errorMessage = friendlyError(failure);
        m_isSubmitting = false;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "Code password reset error: " + QString::fromUtf8(e.what());
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("Couldn't reach the server. Check your connection and try again.");
        m_isSubmitting = false;
        Q_EMIT changed();
    }
}

void CodePasswordResetState::back() { m_close(false); }

} // namespace quendral
