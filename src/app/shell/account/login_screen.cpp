/*
 * Lays out the sign-in and sign-up page and ties its widgets to a LoginState. Button presses start
 * the state's coroutines with the text currently in the fields, and the state's changed signal
 * leads to render, which derives visibility, labels and styles from it. For a forgotten password
 * the state calls back into _openCodeReset, which pushes the code page and waits for its result.
 * Whether the page can be left by the back arrow or Escape depends on its place in the PageStack,
 * which is asked each time instead of being stored.
 */
#include "login_screen.h"

#include "shell/account/account_widgets.h"
#include "shell/account/code_password_reset_screen.h"
#include "shell/account/login_state.h"
#include "shell/account/page_stack.h"
#include "shell/guarded_zone.h"

#include "base/clock.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendral {

using namespace account_ui;

namespace {

// Gives the selected tab the accent colour with white text and the other a transparent background
// with grey text. Both values go into one arg call, which fills %1 and %2 in a single pass.
QString modeTabStyle(bool selected)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                          " font-size: 14px; font-weight: bold; }")
        .arg(selected ? accent.name() : QStringLiteral("transparent"), selected ? QStringLiteral("white") : grey.name());
}

} // namespace

LoginScreen::LoginScreen(std::function<void()> onSuccess, QWidget *parent)
    : QWidget(parent), m_codePageDelay(&Delay::system())
{
    // The callback lets the state ask for the code page without knowing any widget. The state is a
    // child of this page, so the captured this is valid for as long as the state can call it.
    m_state = new LoginState(std::move(onSuccess), [this](QString email) { return _openCodeReset(std::move(email)); }, this);
    applyPage(this);
    // A plain QWidget takes no keyboard focus by default. showEvent gives it focus so that Escape
    // reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(appBar(QString(), &m_back, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    applyPage(content);
    scroll->setWidget(content);
    auto *centring = new QHBoxLayout(content);
    auto *column = new QWidget(content);
    // On a wide window the form stays at 420 pixels; on a narrower one it shrinks with the page.
    // The stretches at the top and bottom of its layout keep it vertically centred when there is
    // room to spare.
    column->setMaximumWidth(420);
    centring->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addStretch(1);

    QLabel *wordmark = plainLabel(QStringLiteral("Quendral AI"), 40, true, Qt::white, column);
    wordmark->setAlignment(Qt::AlignCenter);
    layout->addWidget(wordmark);
    QLabel *tagline = plainLabel(QStringLiteral("Document Privacy, On-Device."), 15, false, grey, column);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    layout->addSpacing(12);

    m_info = banner(noticeGreen, column);
    m_info->setObjectName(QStringLiteral("info"));
    layout->addWidget(m_info);
    m_resend = linkButton(QStringLiteral("Resend confirmation email"), accent, true, column);
    m_resend->setObjectName(QStringLiteral("resend"));
    layout->addWidget(m_resend, 0, Qt::AlignHCenter);
    m_error = banner(errorRed, column);
    m_error->setObjectName(QStringLiteral("error"));
    layout->addWidget(m_error);
    m_spinner = spinner(column);
    layout->addWidget(m_spinner);

    // The tabs, fields and buttons share one container, so render can swap all of them for the
    // spinner with a single call.
    m_form = new QWidget(column);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    auto *modes = new QFrame(m_form);
    // The style sheet on the next line selects this object name, so the rounded background applies
    // to the frame and not to the buttons inside it. Change both together.
    modes->setObjectName(QStringLiteral("modes"));
    modes->setStyleSheet(QStringLiteral("QFrame#modes { background: %1; border-radius: 12px; }").arg(fieldBackground.name()));
    auto *modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(4, 4, 4, 4);
    m_signInTab = new QPushButton(QStringLiteral("Sign In"), modes);
    m_signInTab->setObjectName(QStringLiteral("signInTab"));
    m_signUpTab = new QPushButton(QStringLiteral("Create Account"), modes);
    m_signUpTab->setObjectName(QStringLiteral("signUpTab"));
    for (QPushButton *tab : {m_signInTab, m_signUpTab}) {
        tab->setMinimumHeight(38);
        tab->setCursor(Qt::PointingHandCursor);
        modesLayout->addWidget(tab, 1);
    }
    form->addWidget(modes);
    m_email = inputField(QStringLiteral("Email address"), QStringLiteral("✉"), m_form);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    form->addWidget(m_email);
    m_password = inputField(QStringLiteral("Password"), lockGlyph, m_form);
    m_password->setObjectName(QStringLiteral("password"));
    m_eye = addEyeAction(m_password);
    form->addWidget(m_password);
    // Created without text, since render sets the label to match the selected mode.
    m_primary = primaryButton(QString(), m_form);
    m_primary->setObjectName(QStringLiteral("primary"));
    form->addWidget(m_primary);
    m_forgot = linkButton(QStringLiteral("Forgot password?"), grey, false, m_form);
    m_forgot->setObjectName(QStringLiteral("forgot"));
    form->addWidget(m_forgot, 0, Qt::AlignHCenter);
    layout->addWidget(m_form);

    layout->addSpacing(12);
    for (const QString &line : {QStringLiteral("By continuing, you agree to our Terms of Service"),
                                QStringLiteral("and Privacy Policy.")}) {
        QLabel *footer = plainLabel(line, 12, false, grey, column);
        footer->setAlignment(Qt::AlignCenter);
        layout->addWidget(footer);
    }
    layout->addStretch(1);

    connect(m_back, &QPushButton::clicked, this, &LoginScreen::back);
    connect(m_signInTab, &QPushButton::clicked, m_state, [this] { m_state->setSignUp(false); });
    connect(m_signUpTab, &QPushButton::clicked, m_state, [this] { m_state->setSignUp(true); });
    connect(m_eye, &QAction::triggered, m_state, &LoginState::toggleObscurePassword);
    // The fields are read at the moment of the click, because the state keeps neither the address
    // nor the password. The same button serves both modes, and the state decides which request to
    // send.
    connect(m_primary, &QPushButton::clicked, m_state,
            [this] { startGuarded(m_state->signInWithEmail(m_email->text(), m_password->text())); });
    // Enter in the password field presses the primary button, as a sign-in form does.
    connect(m_password, &QLineEdit::returnPressed, m_primary, [this] {
        // The form is hidden while a request runs, so this check keeps Enter from starting a
        // second one. Using click sends the key press through the same connection as the mouse.
        if (m_primary->isVisible() && m_primary->isEnabled())
            m_primary->click();
    });
    connect(m_forgot, &QPushButton::clicked, m_state, [this] { startGuarded(m_state->resetPassword(m_email->text())); });
    connect(m_resend, &QPushButton::clicked, m_state,
            [this] { startGuarded(m_state->resendConfirmation(m_email->text())); });
    connect(m_state, &LoginState::changed, this, &LoginScreen::render);
    render();
}

LoginScreen::~LoginScreen() = default;

// Brings every changeable widget in line with the state. It depends on nothing from the previous
// call, so it is also used for the first display at the end of the constructor.
void LoginScreen::render()
{
    const bool signUp = m_state->isSignUp();
    setBanner(m_info, m_state->infoMessage());
    // The resend link follows the notice: it appears with any info message, such as the one after
    // signing up, and disappears when that message is cleared.
    m_resend->setVisible(m_state->infoMessage().has_value());
    setBanner(m_error, m_state->errorMessage());
    m_spinner->setVisible(m_state->isLoading());
    m_form->setVisible(!m_state->isLoading());
    m_signInTab->setStyleSheet(modeTabStyle(!signUp));
    m_signUpTab->setStyleSheet(modeTabStyle(signUp));
    setObscured(m_password, m_eye, m_state->obscurePassword());
    m_primary->setText(signUp ? QStringLiteral("Create Account") : QStringLiteral("Sign In"));
    m_forgot->setVisible(!signUp);
    m_back->setVisible(PageStack::canGoBack(this));
}

// Asks again about going back, because the constructor's render runs before the page can have been
// placed on a stack. Focus is taken only if there is a way back; otherwise it is left where it
// was.
void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_back->setVisible(PageStack::canGoBack(this));
    if (m_back->isVisible())
        setFocus(Qt::OtherFocusReason);
}

// Escape does the same as the back arrow, but only when there is a page to return to. Every other
// key, and Escape without such a page, takes the normal QWidget path.
void LoginScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && PageStack::canGoBack(this)) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginScreen::back() { PageStack::close(this); }

// Shows the code page and waits until it has closed, giving true only if a new password was set. A
// page destroyed without a result leaves the value at its initial false.
QCoro::Task<bool> LoginScreen::_openCodeReset(QString email)
{
    // The delay is read when the page opens, so setCodePageDelay affects pages opened later and
    // not one already showing.
    auto *page = new CodePasswordResetScreen(std::move(email), *m_codePageDelay);
    // Fetched before the wait because the page may be destroyed by the time it ends. After that
    // point only this shared object is used, neither the page nor this widget.
    std::shared_ptr<CodePasswordResetScreen::Outcome> outcome = page->outcome();
    PageStack::push(this, page);
    QCoro::Task<> closed = outcome->closed.wait();
    co_await std::move(closed);
    co_return outcome->value;
}

} // namespace quendral
