#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace quendral {

// What the new-password page (for the session the client holds) shows and does, without widgets.
class ResetPasswordState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isLoading() const { return m_isLoading; }
    bool obscure() const { return m_obscure; }
    void toggleObscure();
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool success() const { return m_success; }

    QCoro::Task<> updatePassword(QString newPassword, QString confirmation);

Q_SIGNALS:
    void changed();

private:
    bool m_isLoading = false;
    bool m_obscure = true;
    std::optional<QString> m_errorMessage;
    bool m_success = false;
};

} // namespace quendral
