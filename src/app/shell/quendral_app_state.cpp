/*
 * Decides which root view applies and runs the model boot behind it. start() subscribes to auth
 * events, opens the file-open channel and launches the first boot attempt; _tryStartModelBoot()
 * looks for a cached model or a session and hands over to _bootModel(), which may wait for a
 * session restore before it starts the engine. A later sign-in event resets the engine and goes
 * through the same check again. The flags set on the way are what home() reads, and the rebuild
 * signal tells the widget to read it anew. The coroutines can outlive this object, so they test a
 * QPointer to it after suspending.
 */
#include "quendral_app_state.h"

#include "ai_engine_port.h"
#include "file_open_binding.h"
#include "guarded_zone.h"

#include "services/ai/ai_service.h"
#include "base/clock.h"
#include "base/latch.h"
#include "services/log_categories.h"
#include "base/timeout.h"

#include <QPointer>

#include <cmath>
#include <memory>

namespace quendral {

namespace {

// Takes the shared pointer by value, so the coroutine's own frame keeps the latch alive while it
// waits, even after _bootModel() has given up on it.
QCoro::Task<> waitOn(std::shared_ptr<Latch> latch)
{
    co_await latch->wait();
}

// An initial session event counts only when it carries a session; without one there is nothing to
// retry the boot for.
bool countsAsSignIn(const AuthSource::Event &event)
{
    return event.kind == AuthSource::EventKind::signedIn
        || (event.kind == AuthSource::EventKind::initialSession && event.hasSession);
}

// Wider than countsAsSignIn(): an initial session event ends the wait even when it brings no
// session, because there is then nothing more to wait for.
bool endsRestoreWait(const AuthSource::Event &event)
{
    return event.kind == AuthSource::EventKind::initialSession || event.kind == AuthSource::EventKind::signedIn
        || event.kind == AuthSource::EventKind::tokenRefreshed;
}

} // namespace

// The ports are kept as plain pointers and are not owned, so whatever is passed in has to outlive
// this object.
QuendralAppState::QuendralAppState(bool showOnboarding, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_showOnboarding(showOnboarding),
      m_ai(dependencies.ai ? dependencies.ai : &AiEnginePort::of(globalAiService())),
      m_auth(dependencies.auth ? dependencies.auth : &AuthSource::guarded()),
      m_delay(dependencies.delay ? dependencies.delay : &Delay::system()),
      m_initFileOpenChannel(std::move(dependencies.initFileOpenChannel))
{
    if (!m_initFileOpenChannel)
        m_initFileOpenChannel = [] { FileOpenBinding::instance().bind(); };
}

void QuendralAppState::start()
{
    // Subscribed before the boot attempt, so that a sign-in arriving while the cache check is
    // suspended can ask for a recheck.
    _checkAuth();
    m_initFileOpenChannel();
    startGuarded(_tryStartModelBoot());
}

// The order of the tests is the priority. The boot runs behind splash and onboarding, so a model
// that is ready early changes nothing on screen until both are done. A failed or skipped boot
// leads to the shell as well; the download page is left for a boot that is still undecided.
QuendralAppState::Home QuendralAppState::home() const
{
    if (!m_splashDone)
        return Home::splash;
    if (m_showOnboarding)
        return Home::onboarding;
    if (m_modelReady || m_bootSkipped)
        return Home::shell;
    return Home::downloadPage;
}

// Rounds up, so the first letter shows with any progress above zero: of the 11 letters, 0.5 gives
// ceil(5.5) = 6. The clamp covers progress outside 0 to 1.
int QuendralAppState::visibleLetters() const
{
    const int letters = int(productName.size());
    return std::clamp(int(std::ceil(m_bootProgress * letters)), 0, letters);
}

QString QuendralAppState::downloadCaption() const
{
    if (m_bootProgress > 0)
        return QStringLiteral("Downloading AI model… %1%").arg(std::lround(m_bootProgress * 100));
    return QStringLiteral("Preparing AI model…");
}

void QuendralAppState::_onSplashComplete()
{
    m_splashDone = true;
    Q_EMIT rebuild();
}

void QuendralAppState::_onOnboardingComplete()
{
    m_showOnboarding = false;
    Q_EMIT rebuild();
}

void QuendralAppState::_checkAuth()
{
    if (!m_auth->available()) {
        qCDebug(lcShell).noquote() << "Auth check skipped — Supabase not available.";
        return;
    }
    try {
        const QString b = m_auth->hasSession() ? QStringLiteral("true") : QStringLiteral("false");
        qCDebug(lcShell).noquote() << "Auth check: session=" + b + ", authenticated=" + b;
        QPointer<QuendralAppState> self(this);
        m_auth->listen(this, [self](const AuthSource::Event &event) {
            if (self)
                self->onAuthEvent(event);
        });
    } catch (const std::exception &e) {
        qCDebug(lcShell).noquote() << "Auth check failed: " + QString::fromUtf8(e.what());
    }
}

void QuendralAppState::onAuthEvent(const AuthSource::Event &event)
{
    qCDebug(lcShell).noquote() << "Auth event: " + event.kindName;
    // m_bootStarted is cleared below because a failed boot leaves it set, and _tryStartModelBoot()
    // returns at once while it is. m_bootSkipped stays as it was, so a retry after a skipped boot
    // runs with the shell still on screen.
    if (!countsAsSignIn(event) || m_modelReady || ai().isStartInFlight())
        return;
    ai().resetForRetry();
    m_bootStarted = false;
    startGuarded(_tryStartModelBoot());
}

QCoro::Task<> QuendralAppState::_tryStartModelBoot()
{
    if (m_bootStarted)
        co_return;
    if (m_checkInFlight) {
        m_recheckWanted = true;
        co_return;
    }
    m_checkInFlight = true;
    m_recheckWanted = false;
    QPointer<QuendralAppState> self(this);
    bool cached = false;
    try {
        cached = co_await ai().hasModelCached();
    } catch (...) {
        // Cleared before rethrowing, or no later attempt would get past the in-flight test above.
        if (self)
            self->m_checkInFlight = false;
        throw;
    }
    if (!self)
        co_return;
    m_checkInFlight = false;
    if (cached || m_auth->hasSession()) {
        // Set before the boot is launched, so a call made while it runs returns at the top.
        m_bootStarted = true;
        startGuarded(_bootModel());
        co_return;
    }
    qCDebug(lcShell).noquote() << "Model boot: skipped — no cached model or session. Will retry after sign-in.";
    m_bootSkipped = true;
    Q_EMIT rebuild();
    // A call that came during the check left only this flag behind, so its attempt is made here.
    if (m_recheckWanted) {
        m_recheckWanted = false;
        co_await _tryStartModelBoot();
    }
}

QCoro::Task<> QuendralAppState::_bootModel()
{
    QPointer<QuendralAppState> self(this);
    // A cached model is enough to get here without a session. The restore then gets up to
    // kSessionRestoreWaitMs, and the engine is started whether or not it came.
    if (m_auth->available() && !m_auth->hasSession()) {
        qCDebug(lcShell).noquote() << "Model boot: waiting for Supabase session restore...";
        auto latch = std::make_shared<Latch>();
        bool restored = false;
        {
            auto context = std::make_unique<QObject>();
            // Held weakly, so the listener does not keep the latch alive and does nothing once it
            // is gone.
            std::weak_ptr<Latch> weak = latch;
            m_auth->listen(context.get(), [weak](const AuthSource::Event &event) {
                if (auto gate = weak.lock(); gate && endsRestoreWait(event))
                    gate->open();
            });
            try {
                QCoro::Task<bool> wait =
                    withTimeout(waitOn(latch), std::chrono::milliseconds(kSessionRestoreWaitMs), *m_delay);
                restored = co_await std::move(wait);
            } catch (...) {
                restored = false;
            }
            // Lets the abandoned wait end instead of leaving it suspended for ever.
            latch->open();
        }
        if (!self)
            co_return;
        qCDebug(lcShell).noquote() << (restored
                                           ? QStringLiteral("Model boot: session restored.")
                                           : QStringLiteral("Model boot: session restore timed out — will retry after sign-in."));
    }
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    std::function<void(double)> onProgress = [self](double progress) {
        if (self)
            self->_onBootProgress(progress);
    };
    try {
        QCoro::Task<> start = ai().initEngine(onProgress);
        co_await std::move(start);
    } catch (...) {
        const QString error = describeException(std::current_exception());
        if (!self)
            co_return;
        qCDebug(lcShell).noquote() << "Model boot failed — Copilot in regex-only mode: " + error;
        // A failed boot counts as skipped, which takes home() from the download page to the shell.
        m_bootSkipped = true;
        Q_EMIT rebuild();
        co_return;
    }
    if (!self)
        co_return;
    qCDebug(lcShell).noquote() << "Model boot: NER engine active.";
    m_modelReady = true;
    Q_EMIT rebuild();
}

// Lets through only a change of the whole percent, which limits the rebuilds: after 0.421, a
// report of 0.428 is dropped since both floor to 42, while 0.435 passes.
void QuendralAppState::_onBootProgress(double progress)
{
    if (std::floor(progress * 100) == std::floor(m_bootProgress * 100))
        return;
    m_bootProgress = progress;
    Q_EMIT rebuild();
}

} // namespace quendral
