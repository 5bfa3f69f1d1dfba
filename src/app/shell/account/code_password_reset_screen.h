#pragma once

#include "base/latch.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quendral {

class CodePasswordResetState;
class Delay;

// The reset-by-code page over CodePasswordResetState. It closes itself with its result: true
// once the new password is set, false from the back arrow (or when it goes away otherwise).
class CodePasswordResetScreen : public QWidget {
    Q_OBJECT
public:
    struct Outcome {
        Latch closed;
        bool value = false;
    };

    CodePasswordResetScreen(QString email, Delay &delay, QWidget *parent = nullptr);
    ~CodePasswordResetScreen() override;

    CodePasswordResetState &state() const { return *m_state; }
    // Shared, so whoever waits for the result keeps it after the page is gone.
    std::shared_ptr<Outcome> outcome() const { return m_outcome; }

private:
    void render();
    void finish(bool result);

    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
    CodePasswordResetState *m_state;
    QLabel *m_info;
    QLabel *m_error;
    QLineEdit *m_code;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QAction *m_passwordEye;
    QAction *m_confirmEye;
    QProgressBar *m_spinner;
    QPushButton *m_submit;
    QPushButton *m_resend;
};

} // namespace quendral
