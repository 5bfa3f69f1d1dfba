#pragma once

#include "base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quendral {

class AuthFailure;

// What the code page (reset by e-mailed code) shows and does, without widgets. The page owns
// it; a reply that arrives after the page (and so this state) is gone changes nothing.
class CodePasswordResetState : public QObject {
    Q_OBJECT
public:
    // Closes the page with its result: true once the new password is set, false on back.
    using Close = std::function<void(bool)>;

    CodePasswordResetState(QString email, Close close, Delay &delay = Delay::system(), QObject *parent = nullptr);
    ~CodePasswordResetState() override;

    const QString &email() const { return m_email; }
    QString heading() const;
    QString explanation() const;

    // The code input: what the user typed or pasted, reduced to ASCII digits, at most 10.
    const QString &code() const { return m_code; }
    void editCode(const QString &text);
    static QString filterCode(const QString &text);
    static const QRegularExpression &codePattern();

    bool isSubmitting() const { return m_isSubmitting; }
    bool obscure() const { return m_obscure; }
    void toggleObscure();
    bool codeVerified() const { return m_codeVerified; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &infoMessage() const { return m_infoMessage; }

    int resendSeconds() const { return m_resendSeconds; }
    bool resendEnabled() const { return m_resendSeconds <= 0; }
    QString resendLabel() const;

    // The page runs it as it opens: the sign-in page has just sent the first code.
    void startResendCooldown();

    QCoro::Task<> submit(QString newPassword, QString confirmation);
    QCoro::Task<> resendCode();
    void back();

    static QString friendlyError(const AuthFailure &failure);

Q_SIGNALS:
    void changed();

private:
    void _tick();

    QString m_email;
    Close m_close;
    Delay &m_delay;
    QString m_code;
    bool m_isSubmitting = false;
    bool m_obscure = true;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_infoMessage;
    bool m_codeVerified = false;
    int m_resendSeconds = 0;
    std::unique_ptr<QObject> m_resendTimer;
};

} // namespace quendral
