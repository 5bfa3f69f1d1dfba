/*
 * Drives the app state through its boot: cached-model check, wait for a session, engine start and
 * the choice of home page. Each test sets up the fakes in a Rig, starts the state, then alternates
 * between a stimulus and settle(), because sign-in events and coroutine steps need the event loop.
 * Results are read from the state's flags, the fakes' call counts and exact log lines.
 */
#include "tst_boot.h"

#include "shell_fakes.h"

#include "shell/quendral_app_state.h"

#include "fake_delay.h"

#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using Kind = AuthSource::EventKind;

namespace {

struct Rig {
    test::FakeAiPort ai;
    test::FakeAuth auth;
    FakeDelay delay;
    // Declared last so that it is destroyed first: it holds raw pointers to the three fakes above.
    std::unique_ptr<QuendralAppState> state;

    QuendralAppState &start(bool showOnboarding = false)
    {
        state = std::make_unique<QuendralAppState>(
            showOnboarding, QuendralAppState::Dependencies{&ai, &auth, &delay, [] {}});
        state->start();
        // One pass only; tests call settle() when they need the boot to come to rest.
        QCoreApplication::processEvents();
        return *state;
    }
};

// A queued delivery can resume a coroutine that queues more work, so a single pass may not be
// enough.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

void TestBoot::init()
{
    // Drains events the previous test left behind, so they cannot land in the middle of this one.
    settle();
}

void TestBoot::noModelNoBackendSkips()
{
    test::ShellLog log;
    Rig rig;
    auto &state = rig.start();
    // The fakes' defaults are no cached model, no backend and no session, so the boot has nothing
    // to start from.
    settle();
    QVERIFY(state.bootSkipped());
    QCOMPARE(rig.ai.initCalls, 0);
    QCOMPARE(log.count("Auth check skipped — Supabase not available."), 1);
    QCOMPARE(log.count("Model boot: skipped — no cached model or session. Will retry after sign-in."), 1);
    state._onSplashComplete();
    QCOMPARE(state.home(), QuendralAppState::Home::shell);
}

void TestBoot::restoredSessionLaterStartsBoot()
{
    test::ShellLog log;
    Rig rig;
    rig.auth.backend = true;
    auto &state = rig.start();
    settle();
    QVERIFY(state.bootSkipped());
    QCOMPARE(log.count("Auth check: session=false, authenticated=false"), 1);

    // The session arrives after the boot was skipped: the state resets the port once and then
    // starts the engine.
    rig.auth.send(Kind::initialSession, true);
    settle();
    QCOMPARE(log.count("Auth event: initialSession"), 1);
    QCOMPARE(rig.ai.resetCalls, 1);
    QCOMPARE(rig.ai.initCalls, 1);
    QVERIFY(state.modelReady());
    QVERIFY(state.bootSkipped()); // the shell stays
    state._onSplashComplete();
    QCOMPARE(state.home(), QuendralAppState::Home::shell);
}

void TestBoot::cachedModelWithoutBackendLoadsAtOnce()
{
    test::ShellLog log;
    Rig rig;
    rig.ai.cached = true;
    rig.ai.progressToReport = {1.0};
    // The start reports 1.0 and then stops at this gate, which keeps the download page up at 100%
    // long enough to check it.
    rig.ai.initGate = std::make_shared<Latch>();
    auto &state = rig.start();
    settle();
    QCOMPARE(rig.ai.initCalls, 1);
    QCOMPARE(log.count("Model boot: waiting for Supabase session restore..."), 0);
    state._onSplashComplete();
    QCOMPARE(state.home(), QuendralAppState::Home::downloadPage);
    QCOMPARE(state.downloadCaption(), QStringLiteral("Downloading AI model… 100%"));
    QCOMPARE(state.visibleLetters(), 11);
    rig.ai.initGate->open();
    settle();
    QVERIFY(state.modelReady());
    QCOMPARE(log.count("Model boot: NER engine active."), 1);
    QCOMPARE(state.home(), QuendralAppState::Home::shell);
}

void TestBoot::signInWhenReadyOrInFlightStartsNothing()
{
    Rig rig;
    rig.auth.backend = true;
    rig.auth.session = true;
    // Holds the start open, so the first signedIn finds it in flight and the second, after the
    // gate opens, finds the engine ready. Neither may reset or start it again.
    rig.ai.initGate = std::make_shared<Latch>();
    rig.start();
    settle();
    QCOMPARE(rig.ai.initCalls, 1);
    rig.auth.send(Kind::signedIn, true); // start in flight
    settle();
    QCOMPARE(rig.ai.initCalls, 1);
    rig.ai.initGate->open();
    settle();
    QVERIFY(rig.state->modelReady());
    rig.auth.send(Kind::signedIn, true); // ready
    settle();
    QCOMPARE(rig.ai.initCalls, 1);
    QCOMPARE(rig.ai.resetCalls, 0);
}

void TestBoot::cachedModelWaitsFiveSecondsForSession()
{
    test::ShellLog log;
    Rig rig;
    rig.auth.backend = true;
    rig.ai.cached = true;
    rig.start();
    settle();
    QCOMPARE(log.count("Model boot: waiting for Supabase session restore..."), 1);
    QCOMPARE(rig.ai.initCalls, 0);
    // Checks both sides of the limit: nothing at 4999 ms, a start at 5000 ms. The cached model
    // loads although no session came.
    rig.delay.advance(std::chrono::milliseconds(4999));
    settle();
    QCOMPARE(rig.ai.initCalls, 0);
    rig.delay.advance(std::chrono::milliseconds(1));
    settle();
    QCOMPARE(log.count("Model boot: session restore timed out — will retry after sign-in."), 1);
    QCOMPARE(rig.ai.initCalls, 1);
    QVERIFY(rig.state->modelReady());
    QCOMPARE(rig.auth.listenerCount(), 1); // the wait's own listener is gone
}

void TestBoot::replayedSessionDuringCheckChecksOnce()
{
    test::ShellLog log;
    Rig rig;
    rig.auth.backend = true;
    rig.auth.session = true;
    // Set before start(), so the fake replays the event as soon as the state listens. It is queued
    // and therefore arrives while the cache check is held by the gate.
    rig.auth.latest = AuthSource::Event{Kind::initialSession, true, QStringLiteral("initialSession")};
    rig.ai.cacheGate = std::make_shared<Latch>();
    rig.start();
    settle(); // the replayed initial session lands while hasModelCached waits
    QCOMPARE(log.count("Auth event: initialSession"), 1);
    rig.ai.cacheGate->open();
    settle();
    // The replayed event must join the check already running; a second call would show up here as
    // 2.
    QCOMPARE(rig.ai.cachedCalls, 1);
    QCOMPARE(rig.ai.initCalls, 1);
    QVERIFY(rig.state->modelReady());
}

void TestBoot::failingStartShowsShell()
{
    test::ShellLog log;
    Rig rig;
    rig.ai.cached = true;
    // The exception leaves through the awaited task; the state must catch it, log its text and
    // fall back to the shell.
    rig.ai.initThrows = true;
    auto &state = rig.start();
    settle();
    QVERIFY(state.bootSkipped());
    QVERIFY(!state.modelReady());
    QCOMPARE(log.count("Model boot failed — Copilot in regex-only mode: engine exploded"), 1);
}

void TestBoot::progressRebuildsOncePerPercent()
{
    Rig rig;
    // Never started, so the only progress it sees is what the test passes in.
    QuendralAppState state(false, {&rig.ai, &rig.auth, &rig.delay, [] {}});
    QSignalSpy rebuilds(&state, &QuendralAppState::rebuild);
    QCOMPARE(state.downloadCaption(), QStringLiteral("Preparing AI model…"));
    QCOMPARE(state.visibleLetters(), 0);
    // Three reports that end at 1% may cost one rebuild, not three.
    for (double value : {0.004, 0.009, 0.01})
        state._onBootProgress(value);
    QCOMPARE(rebuilds.count(), 1);
    QCOMPARE(state.downloadCaption(), QStringLiteral("Downloading AI model… 1%"));
    // The expected letters fit a share of 11 rounded up: 0.01 gives 0.11 and so 1, 0.5 gives 5.5
    // and so 6, and 1.0 gives all 11.
    QCOMPARE(state.visibleLetters(), 1);
    state._onBootProgress(0.5);
    QCOMPARE(state.visibleLetters(), 6);
    QCOMPARE(state.downloadCaption(), QStringLiteral("Downloading AI model… 50%"));
}

void TestBoot::homeFollowsTheFlags()
{
    Rig rig;
    // With the boot undecided, home() has to step through splash, onboarding and download page.
    // Once the gate opens, no model and no session are found, and the shell follows.
    rig.ai.cacheGate = std::make_shared<Latch>(); // boot undecided
    auto &state = rig.start(true);
    QCOMPARE(state.home(), QuendralAppState::Home::splash);
    state._onSplashComplete();
    QCOMPARE(state.home(), QuendralAppState::Home::onboarding);
    state._onOnboardingComplete();
    QCOMPARE(state.home(), QuendralAppState::Home::downloadPage);
    rig.ai.cacheGate->open();
    settle();
    QCOMPARE(state.home(), QuendralAppState::Home::shell);
}
