/*
 * Tests the guard that stands between callers and the process-wide backend client, along with the
 * build settings, the PKCE helpers and what account calls write to the log. The guard gives out a
 * client only after markReady, and a throw from its obtain function clears that readiness. Guard,
 * client instance and backend provider are reached through static or free functions, so their
 * state outlives a single test and has to be put back after it.
 */
#include "tst_supabase_guard.h"

#include "account_rig.h"
#include "await.h"
#include "log_capture.h"
#include "shell/account/pkce.h"
#include "shell/account/supabase_guard.h"

#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {
const QString blocked = QStringLiteral("SupabaseGuard: Supabase not initialized — call blocked.");
}

// Without this, an obtain function or readiness set by one row would still be in force for the
// next, and the "before markReady" row would depend on running first.
void SupabaseGuardTest::cleanup()
{
    SupabaseGuard::reset();
    BackendClient::resetInstance();
    setBackendProvider({});
}

void SupabaseGuardTest::guardStates_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("obtain"); // "client", "throws", "default" (no process client)
    QTest::addColumn<bool>("gives");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("before markReady") << false << "client" << false << blocked;
    QTest::newRow("ready") << true << "client" << true << QString();
    // The text after the dash is the what() of the exception thrown by the obtain function in
    // guardStates.
    QTest::newRow("ready, obtain throws") << true << "throws" << false
                                          << "SupabaseGuard: Supabase.instance threw — no client here";
    // No obtain function is set for this row, and the test makes only a local client without
    // calling initializeInstance, so the default route finds no instance and throws.
    QTest::newRow("ready, client never created") << true << "default" << false
                                                 << "SupabaseGuard: Supabase.instance threw — The backend client has not been initialised";
}

void SupabaseGuardTest::guardStates()
{
    QFETCH(bool, ready);
    QFETCH(QString, obtain);
    QFETCH(bool, gives);
    QFETCH(QString, logLine);

    AccountRig rig;
    auto client = std::make_shared<BackendClient>(rig.options());
    if (obtain == "client")
        SupabaseGuard::setObtain([client] { return client; });
    else if (obtain == "throws")
        SupabaseGuard::setObtain([]() -> std::shared_ptr<BackendClient> { throw std::runtime_error("no client here"); });
    if (ready)
        SupabaseGuard::markReady();

    LogCapture log;
    // The local client is never null, so a null result compares unequal and this one check serves
    // the giving and the refusing rows alike.
    QCOMPARE(SupabaseGuard::client() == client, gives);
    if (gives) {
        QCOMPARE(SupabaseGuard::requireClient(), client);
        QVERIFY(log.lines.isEmpty());
    } else {
        // value(0) yields an empty string when nothing was logged, so a missing line fails the
        // comparison instead of reading out of range.
        QCOMPARE(log.lines.value(0), logLine);
        try {
            SupabaseGuard::requireClient();
            QFAIL("requireClient gave no client without throwing");
        } catch (const std::logic_error &e) {
            const QString text = QString::fromUtf8(e.what());
            // The exception has to name both settings, so that whoever sees it knows what the
            // build lacks.
            QVERIFY(text.contains("SUPABASE_URL") && text.contains("SUPABASE_ANON_KEY"));
        }
    }
}

// The first client() call asks, catches the throw and logs it; the next two stop at the cleared
// readiness. That makes one "threw" line, two blocked lines and a count of one for asked.
void SupabaseGuardTest::failedObtainClearsReadinessForTheRun()
{
    int asked = 0;
    SupabaseGuard::setObtain([&asked]() -> std::shared_ptr<BackendClient> {
        ++asked;
        throw std::runtime_error("gone");
    });
    SupabaseGuard::markReady();
    LogCapture log;
    QVERIFY(!SupabaseGuard::client());
    QVERIFY(!SupabaseGuard::backendReady());
    QVERIFY(!SupabaseGuard::client());
    QVERIFY(!SupabaseGuard::client());
    QCOMPARE(asked, 1);
    QCOMPARE(log.count("SupabaseGuard: Supabase.instance threw — gone"), 1);
    QCOMPARE(log.count(blocked), 2);
}

void SupabaseGuardTest::backendProviderGoesThroughTheGuard()
{
    AccountRig rig;
    auto client = test::await(BackendClient::initializeInstance(rig.options()));
    SupabaseGuard::installAsBackendProvider();
    // The process client already exists here, so the null result comes from the guard's readiness
    // alone.
    QVERIFY(!backendFunctions());
    SupabaseGuard::markReady();
    // QCOMPARE wants both sides of one type, and the cast also makes any adjustment between the
    // client's address and that of its base.
    QCOMPARE(backendFunctions().get(), static_cast<BackendFunctions *>(client.get()));
    QCOMPARE(BackendClient::instance(), client);
    // The one client of the process: a second initialisation is refused.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, test::await(BackendClient::initializeInstance(rig.options())));

    // A failed initialisation leaves no client behind.
    BackendClient::resetInstance();
    auto broken = rig.options();
    broken.settings.supabaseAnonKey.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(BackendClient::initializeInstance(broken)));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, BackendClient::instance());
}

void SupabaseGuardTest::buildSettingsAreEmptyByDefault()
{
    // The test build sets none of the cache variables.
    const BuildSettings s = BuildSettings::fromBuild();
    QVERIFY(s.supabaseUrl.isEmpty() && s.supabaseAnonKey.isEmpty() && s.confirmRedirectUrl.isEmpty());
    QVERIFY(s.privacyPolicyUrl.isEmpty() && s.termsUrl.isEmpty() && s.modelTermsUrl.isEmpty()
            && s.modelPolicyUrl.isEmpty() && s.supportEmail.isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, checkBackendSettings(s));
    QCOMPARE(jwtRole(tokenWithRole("anon")), "anon");
}

void SupabaseGuardTest::challengeIsUnpaddedBase64UrlOfSha256()
{
    // Worked out independently (Python's hashlib and base64).
    QCOMPARE(codeChallengeFor("dBjftJeZ4CVP-mJ92K27uhbUJU1p1r_wW1gFWFOEjXk"), "ngF5GsXcbwljx6u133FFr3Xht9xooA_DuaX_3QwODtc");
    // At six bits a character, 32 bytes (256 bits) fill 43 characters without padding, which is
    // also the shortest verifier PKCE allows.
    const QString a = generateCodeVerifier();
    QCOMPARE(a.size(), 43);
    QVERIFY(a != generateCodeVerifier());
    // These three characters belong to plain base64 and would need escaping in a URL.
    QVERIFY(!a.contains('=') && !a.contains('+') && !a.contains('/'));
}

void SupabaseGuardTest::accountLogsHoldNoSecrets()
{
    AccountRig rig;
    // Capturing starts before the client is built, so lines from its construction are searched
    // too.
    LogCapture log;
    auto client = std::make_shared<BackendClient>(rig.options());
    test::await(client->initialize());
    test::await(client->signInWithPassword("user@example.com", "hunter22"));
    // Set only after sign-in, the refusal takes the password through the failure path, where an
    // error text could repeat it.
    rig.server->refusals.insert("user", {422, "application/json", R"({"error_code":"same_password","msg":"x"})"});
    QVERIFY_THROWS_EXCEPTION(AuthFailure, test::await(client->updatePassword("hunter22")));
    test::await(client->refreshSession());
    test::await(client->signOut());
    // The test waits for the logout request to reach the server after signOut has finished, then a
    // little longer so that late lines are captured as well.
    QTRY_VERIFY(!rig.server->requestsTo("logout").empty());
    QTest::qWait(20);
    // An empty log would pass the search below without proving anything.
    QVERIFY(!log.lines.isEmpty());
    const QString all = log.lines.join('\n');
    // The two token entries are prefixes, so a token is caught whatever follows them.
    for (const QString &secret : {QStringLiteral("hunter22"), QStringLiteral("access-"), QStringLiteral("refresh-"),
                                  AccountRig::anonKey(), QStringLiteral("user@example.com")})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
}
