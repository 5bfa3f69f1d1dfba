/*
 * Builds the new-password page as two panels, the form and its confirmation, and shows one of them
 * at a time. Clicks go to the ResetPasswordState, whose changed signal runs render(), and render()
 * copies the state's flags onto the widgets. The widgets keep no status of their own apart from
 * the typed text. Both ways out, the back arrow and the button on the confirmation, close the page
 * through PageStack.
 */
#include "reset_password_screen.h"

#include "shell/account/account_widgets.h"
#include "shell/account/page_stack.h"
#include "shell/account/reset_password_state.h"
#include "shell/guarded_zone.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendral {

using namespace account_ui;

// The state is a child of the page and is deleted with it, so a reply that arrives later finds it
// gone.
ResetPasswordScreen::ResetPasswordScreen(QWidget *parent) : QWidget(parent), m_state(new ResetPasswordState(this))
{
    applyPage(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // appBar() hands its back button out through this pointer, which is connected further down.
    QPushButton *back = nullptr;
    outer->addWidget(appBar(QStringLiteral("Reset Password"), &back, this));

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(24, 16, 24, 24);
    form->setSpacing(14);
    form->addWidget(plainLabel(QStringLiteral("Enter your new password"), 22, true, Qt::white, m_form));
    form->addWidget(plainLabel(QStringLiteral("Choose a strong password with at least 6 characters."), 14, false, grey, m_form));
    m_error = banner(errorRed, m_form);
    m_error->setObjectName(QStringLiteral("error"));
    form->addWidget(m_error);
    m_password = inputField(QStringLiteral("New password"), lockGlyph, m_form);
    m_password->setObjectName(QStringLiteral("password"));
    m_passwordEye = addEyeAction(m_password);
    form->addWidget(m_password);
    m_confirm = inputField(QStringLiteral("Confirm new password"), lockGlyph, m_form);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirmEye = addEyeAction(m_confirm);
    form->addWidget(m_confirm);
    m_spinner = spinner(m_form);
    form->addWidget(m_spinner);
    m_update = primaryButton(QStringLiteral("Update Password"), m_form);
    m_update->setObjectName(QStringLiteral("update"));
    form->addWidget(m_update);
    form->addStretch(1);
    // Both panels get the same stretch; as one of them is hidden, the visible one takes the whole
    // height under the bar.
    outer->addWidget(m_form, 1);

    m_done = new QWidget(this);
    auto *done = new QVBoxLayout(m_done);
    done->setContentsMargins(24, 16, 24, 24);
    done->setSpacing(14);
    done->addStretch(1);
    QLabel *check = plainLabel(QStringLiteral("✔"), 72, true, noticeGreen, m_done);
    check->setAlignment(Qt::AlignCenter);
    done->addWidget(check);
    // The size also picks the weight: the line of size 20 is bold, the one of size 14 is not.
    for (const auto &[text, size, colour] : {std::tuple{"Password updated successfully!", 20, QColor(Qt::white)},
                                             std::tuple{"You can now sign in with your new password.", 14, grey}}) {
        QLabel *line = plainLabel(QString::fromUtf8(text), size, size > 14, colour, m_done);
        line->setAlignment(Qt::AlignCenter);
        done->addWidget(line);
    }
    QPushButton *backToSignIn = primaryButton(QStringLiteral("Back to Sign In"), m_done);
    backToSignIn->setObjectName(QStringLiteral("backToSignIn"));
    done->addWidget(backToSignIn);
    done->addStretch(1);
    outer->addWidget(m_done, 1);

    connect(back, &QPushButton::clicked, this, [this] { PageStack::close(this); });
    connect(backToSignIn, &QPushButton::clicked, this, [this] { PageStack::close(this); });
    // Both eye icons flip the same flag, so the two fields are masked or readable together.
    connect(m_passwordEye, &QAction::triggered, m_state, &ResetPasswordState::toggleObscure);
    connect(m_confirmEye, &QAction::triggered, m_state, &ResetPasswordState::toggleObscure);
    // The fields are read at the moment of the click, so edits made while the update runs do not
    // reach it.
    connect(m_update, &QPushButton::clicked, m_state,
            [this] { startGuarded(m_state->updatePassword(m_password->text(), m_confirm->text())); });
    connect(m_state, &ResetPasswordState::changed, this, &ResetPasswordScreen::render);
    // No changed signal has been sent yet, so this first call is what hides the confirmation panel
    // and the spinner. It needs all the widgets above to exist.
    render();
}

void ResetPasswordScreen::render()
{
    const bool success = m_state->success();
    m_form->setVisible(!success);
    m_done->setVisible(success);
    setBanner(m_error, m_state->errorMessage());
    setObscured(m_password, m_passwordEye, m_state->obscure());
    setObscured(m_confirm, m_confirmEye, m_state->obscure());
    // The spinner takes the button's place while a request runs, which keeps a second click from
    // starting another update.
    m_spinner->setVisible(m_state->isLoading());
    m_update->setVisible(!m_state->isLoading());
}

} // namespace quendral
