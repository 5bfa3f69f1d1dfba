/*
 * Builds the page for choosing a new password with an e-mailed code and keeps its widgets in step
 * with a CodePasswordResetState. User input goes one way, from widget signals into the state's
 * methods, and comes back through the state's changed signal, on which render reads everything
 * again. The state ends the page through the callback given to it, which lands in finish. Whoever
 * opened the page waits on the latch in the shared Outcome, so each way of closing has to open
 * that latch.
 */
#include "code_password_reset_screen.h"

#include "shell/account/account_widgets.h"
#include "shell/account/code_password_reset_state.h"
#include "shell/account/page_stack.h"
#include "shell/guarded_zone.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendral {

using namespace account_ui;

CodePasswordResetScreen::CodePasswordResetScreen(QString email, Delay &delay, QWidget *parent) : QWidget(parent)
{
    // The state is a child of this widget and lives no longer than the page, which is why its
    // callback may hold a plain this.
    m_state = new CodePasswordResetState(std::move(email), [this](bool result) { finish(result); }, delay, this);
    applyPage(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPushButton *back = nullptr;
    outer->addWidget(appBar(QStringLiteral("Reset Password"), &back, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    applyPage(content);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(14);

    layout->addWidget(plainLabel(m_state->heading(), 22, true, Qt::white, content));
    layout->addWidget(plainLabel(m_state->explanation(), 14, false, grey, content));
    m_info = banner(noticeGreen, content);
    m_info->setObjectName(QStringLiteral("info"));
    layout->addWidget(m_info);
    m_error = banner(errorRed, content);
    m_error->setObjectName(QStringLiteral("error"));
    layout->addWidget(m_error);

    m_code = inputField(QStringLiteral("6-digit code"), QStringLiteral("#"), content);
    m_code->setObjectName(QStringLiteral("code"));
    // This is only a hint for on-screen keyboards and input methods. The restriction to digits
    // comes from editCode below.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(m_code);
    m_password = inputField(QStringLiteral("New password"), lockGlyph, content);
    m_password->setObjectName(QStringLiteral("password"));
    m_passwordEye = addEyeAction(m_password);
    layout->addWidget(m_password);
    m_confirm = inputField(QStringLiteral("Confirm new password"), lockGlyph, content);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirmEye = addEyeAction(m_confirm);
    layout->addWidget(m_confirm);

    m_spinner = spinner(content);
    layout->addWidget(m_spinner);
    m_submit = primaryButton(QStringLiteral("Set New Password"), content);
    m_submit->setObjectName(QStringLiteral("submit"));
    layout->addWidget(m_submit);
    m_resend = linkButton(QString(), accent, false, content);
    m_resend->setObjectName(QStringLiteral("resend"));
    layout->addWidget(m_resend, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(back, &QPushButton::clicked, m_state, &CodePasswordResetState::back);
    // textEdited and not a validator: a validator refuses a whole paste such as "12 34 56".
    connect(m_code, &QLineEdit::textEdited, m_state, [this](const QString &text) {
        // A paste of "12 34 56" becomes "123456" in the state and is then written back to the
        // field. setText does not raise textEdited, so the write-back cannot start this handler
        // again.
        m_state->editCode(text);
        if (m_code->text() != m_state->code())
            m_code->setText(m_state->code());
    });
    connect(m_passwordEye, &QAction::triggered, m_state, &CodePasswordResetState::toggleObscure);
    connect(m_confirmEye, &QAction::triggered, m_state, &CodePasswordResetState::toggleObscure);
    connect(m_submit, &QPushButton::clicked, m_state,
            [this] { startGuarded(m_state->submit(m_password->text(), m_confirm->text())); });
    connect(m_resend, &QPushButton::clicked, m_state, [this] { startGuarded(m_state->resendCode()); });
    connect(m_state, &CodePasswordResetState::changed, this, &CodePasswordResetScreen::render);

    // The sign-in page has just sent the first code.
    m_state->startResendCooldown();
    render();
}

CodePasswordResetScreen::~CodePasswordResetScreen()
{
    // Closed from outside (the root's pages cleared): the sign-in page hears false.
    m_outcome->closed.open();
}

// Reports the result once and takes the page off the stack. If the latch is already open the call
// does nothing, so the first result stands.
void CodePasswordResetScreen::finish(bool result)
{
    if (m_outcome->closed.isOpen())
        return;
    // The value must be in place before the latch opens, because the waiter reads it as soon as it
    // resumes.
    m_outcome->value = result;
    m_outcome->closed.open();
    PageStack::close(this);
}

// Copies the whole state into the widgets, so it can run after any change and in any order. The
// password fields are not part of the state: their text stays in the widgets until submit is
// pressed.
void CodePasswordResetScreen::render()
{
    setBanner(m_info, m_state->infoMessage());
    setBanner(m_error, m_state->errorMessage());
    const bool verified = m_state->codeVerified();
    const bool submitting = m_state->isSubmitting();
    m_code->setVisible(!verified);
    // Writing only on a difference matters, since setText moves the cursor to the end and would
    // disturb someone editing the middle of the code.
    if (m_code->text() != m_state->code())
        m_code->setText(m_state->code());
    setObscured(m_password, m_passwordEye, m_state->obscure());
    setObscured(m_confirm, m_confirmEye, m_state->obscure());
    m_spinner->setVisible(submitting);
    m_submit->setVisible(!submitting);
    // Once the code has been accepted a new one is of no use, so the link goes away together with
    // the code field.
    m_resend->setVisible(!submitting && !verified);
    m_resend->setText(m_state->resendLabel());
    m_resend->setEnabled(m_state->resendEnabled());
}

} // namespace quendral
