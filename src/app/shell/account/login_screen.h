#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quendral {

class Delay;
class LoginState;

// The sign-in and sign-up page over LoginState. It runs onSuccess once the user is signed in
// and leaves closing itself to that callback. "Forgot password?" pushes the code page over it.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(std::function<void()> onSuccess, QWidget *parent = nullptr);
    ~LoginScreen() override;

    LoginState &state() const { return *m_state; }
    // The timers of the code pages this page opens (tests).
    void setCodePageDelay(Delay &delay) { m_codePageDelay = &delay; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    void back();
    QCoro::Task<bool> _openCodeReset(QString email);

    LoginState *m_state;
    Delay *m_codePageDelay;
    QPushButton *m_back;
    QLabel *m_info;
    QPushButton *m_resend;
    QLabel *m_error;
    QProgressBar *m_spinner;
    QWidget *m_form;
    QPushButton *m_signInTab;
    QPushButton *m_signUpTab;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QAction *m_eye;
    QPushButton *m_primary;
    QPushButton *m_forgot;
};

} // namespace quendral
