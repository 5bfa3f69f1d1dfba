/*
 * Runs the application's page stack: index 0 holds the home view that QuendralAppState asks for,
 * and pushed pages such as Settings lie above it. On the state's rebuild signal the home is
 * replaced only if it differs from the one shown, and pages above it stay open. openSettings() and
 * closePages() are static and reach the latest root through a guarded pointer, doing nothing when
 * there is none.
 */
#include "quendral_app.h"

#include "app_shell.h"
#include "app_theme.h"
#include "onboarding_screen.h"
#include "splash_screen.h"
#include "services/pending_file_path.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quendral {

namespace {

// Created on first use, so the factory can be set before a root exists.
ScreenFactory &settingsFactory()
{
    static ScreenFactory factory;
    return factory;
}

// The QPointer becomes null when the root is destroyed, which is what the static calls test for.
QPointer<QuendralApp> &liveRoot()
{
    static QPointer<QuendralApp> root;
    return root;
}

} // namespace

void QuendralApp::setSettingsFactory(ScreenFactory factory)
{
    settingsFactory() = std::move(factory);
}

void QuendralApp::openSettings()
{
    if (liveRoot() && settingsFactory())
        liveRoot()->pushPage(buildGuarded(settingsFactory()));
}

void QuendralApp::closePages()
{
    if (liveRoot())
        liveRoot()->popToFirst();
}

void QuendralApp::popToFirst()
{
    while (pageCount() > 0)
        popPage();
}

QuendralApp::QuendralApp(bool showOnboarding, QuendralAppState::Dependencies dependencies, QWidget *parent)
    : QStackedWidget(parent), m_state(new QuendralAppState(showOnboarding, std::move(dependencies), this))
{
    setWindowTitle(QStringLiteral("Quendral AI"));
    theme::applyDark(this);
    liveRoot() = this;
    // A file handed over opens in the Scanner tab, which the shell brings to the front: the pages
    // over the shell (Settings, a library document) close, or it would open out of sight. Heard
    // before the workspace, which clears the path as it takes it.
    connect(&pendingFilePath(), &PendingFilePath::changed, this, [this] {
        if (pendingFilePath().value())
            popToFirst();
    });
    connect(m_state, &QuendralAppState::rebuild, this, &QuendralApp::rebuild);
    // The first home is in place and the signal connected before start(), so a change that start()
    // announces is not missed.
    rebuild();
    m_state->start();
}

void QuendralApp::setHome(QWidget *view)
{
    QWidget *old = m_home;
    m_home = view;
    // The new view goes in before the old one leaves, so the stack is not empty in between. If a
    // pushed page is current, it stays current. If the old home was, removing it makes the new one
    // current.
    insertWidget(0, view);
    if (old) {
        removeWidget(old);
        // Deleted later because the swap may come from a callback of the old view itself, such as
        // the splash screen's completion.
        old->deleteLater();
    }
    if (count() == 1)
        setCurrentWidget(view);
}

void QuendralApp::rebuild()
{
    const QuendralAppState::Home home = m_state->home();
    // m_built marks the first call, when nothing is shown yet. For an unchanged home the view is
    // kept, so a repeated signal does not send the onboarding back to its first slide; only the
    // download page has figures to refresh.
    if (m_built && home == m_shown) {
        if (home == QuendralAppState::Home::downloadPage)
            updateDownloadPage();
        return;
    }
    m_built = true;
    m_shown = home;
    // Cleared before the old home is released, so the pointer does not outlast the shell.
    m_shell = nullptr;
    QPointer<QuendralAppState> state(m_state);
    switch (home) {
    case QuendralAppState::Home::splash:
        setHome(new QuendralSplashScreen([state] {
            if (state)
                state->_onSplashComplete();
        }));
        break;
    case QuendralAppState::Home::onboarding:
        setHome(new OnboardingScreen([state] {
            if (state)
                state->_onOnboardingComplete();
        }));
        break;
    case QuendralAppState::Home::shell:
        m_shell = new AppShell;
        setHome(m_shell);
        break;
    case QuendralAppState::Home::downloadPage:
        setHome(downloadPage());
        updateDownloadPage();
        break;
    }
}

// Sets the title, bar and caption pointers that updateDownloadPage() writes to. They are valid
// only while this page is the home, which is why rebuild() updates them in that case alone.
QWidget *QuendralApp::downloadPage()
{
    auto *page = new QWidget;
    theme::applyDark(page);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    m_downloadTitle = new QLabel(page);
    m_downloadTitle->setTextFormat(Qt::RichText);
    m_downloadTitle->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    font.setPixelSize(44);
    m_downloadTitle->setFont(font);
    layout->addWidget(m_downloadTitle);
    layout->addSpacing(24);
    m_downloadBar = new QProgressBar(page);
    m_downloadBar->setFixedSize(220, 4);
    m_downloadBar->setTextVisible(false);
    layout->addWidget(m_downloadBar, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    m_downloadCaption = new QLabel(page);
    m_downloadCaption->setTextFormat(Qt::PlainText);
    m_downloadCaption->setAlignment(Qt::AlignCenter);
    QFont caption(QStringLiteral("Monospace"));
    caption.setStyleHint(QFont::Monospace);
    caption.setPixelSize(13);
    m_downloadCaption->setFont(caption);
    QPalette palette = m_downloadCaption->palette();
    palette.setColor(QPalette::WindowText, theme::muted);
    m_downloadCaption->setPalette(palette);
    layout->addWidget(m_downloadCaption);
    layout->addStretch(1);
    return page;
}

void QuendralApp::updateDownloadPage()
{
    const QString title = QuendralAppState::productName;
    const int shown = m_state->visibleLetters();
    // The hidden letters keep their place: drawn, but transparent.
    m_downloadTitle->setText(QStringLiteral("<span style=\"color:#ffffff\">%1</span>"
                                            "<span style=\"color:rgba(0,0,0,0)\">%2</span>")
                                 .arg(title.left(shown).toHtmlEscaped(), title.mid(shown).toHtmlEscaped()));
    const double progress = m_state->bootProgress();
    // A fraction of 0.425 sets the bar to 425 of 1000. The empty range used at zero turns it into
    // Qt's busy indicator.
    if (progress > 0) {
        m_downloadBar->setRange(0, 1000);
        m_downloadBar->setValue(int(progress * 1000));
    } else {
        m_downloadBar->setRange(0, 0);
    }
    m_downloadCaption->setText(m_state->downloadCaption());
}

// The stack takes ownership of the page.
void QuendralApp::pushPage(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
}

void QuendralApp::popPage()
{
    // The home at index 0 is not popped.
    if (count() <= 1)
        return;
    QWidget *top = widget(count() - 1);
    removeWidget(top);
    // Deferred, since a page can ask for its own closing, as Settings does after signing out.
    top->deleteLater();
    setCurrentIndex(count() - 1);
}

} // namespace quendral
