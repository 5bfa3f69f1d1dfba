#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quendral {

class ResetPasswordState;

// The new-password page for the session the backend client holds: the form, then its
// confirmation. Nothing in the program opens it yet; the code page covers the reset.
class ResetPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(QWidget *parent = nullptr);

    ResetPasswordState &state() const { return *m_state; }

private:
    void render();

    ResetPasswordState *m_state;
    QWidget *m_form;
    QWidget *m_done;
    QLabel *m_error;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QAction *m_passwordEye;
    QAction *m_confirmEye;
    QProgressBar *m_spinner;
    QPushButton *m_update;
};

} // namespace quendral
