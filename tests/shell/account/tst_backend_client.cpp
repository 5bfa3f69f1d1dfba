/*
 * Tests BackendClient against a fake server: what it sends, how it reads answers and failures, and
 * how a session is kept, renewed and ended. An AccountRig supplies the server, the session store,
 * the clock and the delays, so the tests set time by hand. Requests are read back from the
 * server's log, the stored session from the store, and auth events from an EventLog. Events arrive
 * through the event loop, which is why lists of them are checked with QTRY_COMPARE.
 */
#include "tst_backend_client.h"

#include "account_rig.h"
#include "await.h"
#include "shell/account/pkce.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

namespace {

// Starting with an empty store sends no request, so tests that use this helper count requests from
// zero.
std::shared_ptr<BackendClient> startedClient(AccountRig &rig)
{
    auto client = std::make_shared<BackendClient>(rig.options());
    test::await(client->initialize());
    return client;
}

// The sign-in leaves one "token:password" request in the log, which tests that count requests or
// use indexes must allow for.
std::shared_ptr<BackendClient> signedInClient(AccountRig &rig)
{
    auto client = startedClient(rig);
    test::await(client->signInWithPassword("user@example.com", "secret1"));
    return client;
}

// Header names are looked up in lower case. A missing header gives an empty value, which never
// equals the expected one.
QByteArray header(const FakeBackend::Request &r, const char *name) { return r.headers.value(name); }

// The cast is unchecked and holds only as long as the rig's store really is a MemorySessionStore.
QByteArray storedEntry(AccountRig &rig) { return static_cast<MemorySessionStore &>(*rig.store).data(); }
bool storeHolds(AccountRig &rig) { return static_cast<MemorySessionStore &>(*rig.store).holds(); }

FakeBackend::Answer jsonAnswer(int status, const char *body) { return {status, "application/json", body}; }

} // namespace

// Each row spoils one of the two settings and leaves the other usable, so a refusal can be traced
// to a single cause.
void BackendClientTest::initializeRefusesUnusableSettings_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::newRow("no address") << QString() << AccountRig::anonKey();
    QTest::newRow("no key") << "https://project.supabase.co" << QString();
    QTest::newRow("plain http to a remote host") << "http://project.supabase.co" << AccountRig::anonKey();
    QTest::newRow("not a web address") << "ftp://project.supabase.co" << AccountRig::anonKey();
    // This key has the right shape but the wrong role. A service_role key bypasses Supabase's row
    // level security and has no place in an app on a user's machine.
    QTest::newRow("service key instead of the anon key") << "https://project.supabase.co" << tokenWithRole("service_role");
    QTest::newRow("key that is no token") << "https://project.supabase.co" << "abc.def";
}

// Unusable settings must fail at the start with an exception, before a request is sent or an event
// is reported.
void BackendClientTest::initializeRefusesUnusableSettings()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    AccountRig rig;
    auto options = rig.options();
    options.settings.supabaseUrl = url;
    options.settings.supabaseAnonKey = key;
    BackendClient client(options);
    try {
        test::await(client.initialize());
        QFAIL("initialize accepted unusable settings");
    } catch (const std::runtime_error &e) {
        // The key must not leak into the error text. A row without a key is exempt, because every
        // string contains the empty string.
        QVERIFY(!QString::fromUtf8(e.what()).contains(key) || key.isEmpty());
    }
    QVERIFY(!client.latestEvent());
    QVERIFY(rig.server->requests().empty());
}

// Two headers with different roles: "apikey" names the project and stays the same, while
// "authorization" switches from the anon key to the user's token at sign-in.
void BackendClientTest::headersCarryTheAnonKeyUntilSignedIn()
{
    AccountRig rig;
    auto client = startedClient(rig);
    const QByteArray anon = AccountRig::anonKey().toLatin1();

    test::await(client->invokeFunction("get-model-url", QJsonObject{{"model", "gemma3-1b-it-desktop"}}));
    test::await(client->signInWithPassword("user@example.com", "secret1"));
    // Read right after the sign-in, while the last token issued is still this user's.
    const QByteArray token = rig.server->lastAccessToken().toLatin1();
    test::await(client->invokeFunction("get-model-url", QJsonObject{{"model", "gemma3-1b-it-desktop"}}));
    test::await(client->updatePassword("newpass1"));

    // The log holds, in order, the function call before sign-in, the sign-in itself, the function
    // call after it and the password update. The sign-in still carries the anon key, as no token
    // exists when it is sent.
    const auto &r = rig.server->requests();
    QCOMPARE(r.size(), 4u);
    for (const auto &request : r)
        QCOMPARE(header(request, "apikey"), anon);
    QCOMPARE(header(r[0], "authorization"), "Bearer " + anon);
    QCOMPARE(header(r[1], "authorization"), "Bearer " + anon);
    QCOMPARE(header(r[2], "authorization"), "Bearer " + token);
    QCOMPARE(header(r[3], "authorization"), "Bearer " + token);
    QCOMPARE(r[0].route, "functions/get-model-url");
    QCOMPARE(header(r[0], "content-type"), "application/json");
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // further macro arguments.
    QCOMPARE(r[0].json(), (QJsonObject{{"model", "gemma3-1b-it-desktop"}}));
    QCOMPARE(r[3].method, "PUT");
}

// In PKCE the client sends only a hash of a secret verifier and shows the verifier itself later,
// when it exchanges the code. The verifier kept here must therefore match the challenge that was
// sent.
void BackendClientTest::signUpSendsTheChallengeOfTheKeptVerifier()
{
    AccountRig rig;
    auto client = startedClient(rig);
    const SignUpResult result = test::await(client->signUp("new@example.com", "secret1"));
    // Without autoConfirm the sign-up returns the new user but no session, and the client stays
    // signed out.
    QVERIFY(!result.session);
    QCOMPARE(result.user.value("email").toString(), "new@example.com");
    QVERIFY(!client->currentSession());

    const auto sent = rig.server->requestsTo("signup");
    QCOMPARE(sent.size(), 1u);
    const QJsonObject body = sent[0].json();
    QCOMPARE(body.value("email").toString(), "new@example.com");
    QCOMPARE(body.value("password").toString(), "secret1");
    QCOMPARE(body.value("code_challenge_method").toString(), "s256");
    // 43 characters is the shortest verifier that PKCE allows.
    QVERIFY(client->codeVerifier().size() >= 43);
    QCOMPARE(body.value("code_challenge").toString(), codeChallengeFor(client->codeVerifier()));
    QCOMPARE(sent[0].query.queryItemValue("redirect_to", QUrl::FullyDecoded),
             "https://quendral.example/confirmed?from=app");
    // The verifier is the exchange's secret half: kept with the session, in the store.
    QCOMPARE(QJsonDocument::fromJson(storedEntry(rig)).object().value("code_verifier").toString(),
             client->codeVerifier());

    // A second request makes a fresh verifier.
    const QString first = client->codeVerifier();
    // The new verifier replaces the kept one, so the client can complete only the latest of its
    // requests.
    test::await(client->sendPasswordRecovery("new@example.com"));
    QVERIFY(client->codeVerifier() != first);
    QCOMPARE(rig.server->requestsTo("recover")[0].json().value("code_challenge").toString(),
             codeChallengeFor(client->codeVerifier()));
}

void BackendClientTest::signUpWithAutoConfirmSignsIn()
{
    AccountRig rig;
    rig.server->autoConfirm = true;
    auto client = startedClient(rig);
    EventLog log;
    // Listening starts after initialize(), yet InitialSession still arrives, because a new
    // listener first gets the latest event.
    log.listen(*client);
    const SignUpResult result = test::await(client->signUp("new@example.com", "secret1"));
    QVERIFY(result.session);
    QCOMPARE(client->currentSession()->accessToken, rig.server->lastAccessToken());
    QTRY_COMPARE(log.kinds(), (std::vector{AuthEventKind::InitialSession, AuthEventKind::SignedIn}));
    QCOMPARE(log.events.back().session->email(), "new@example.com");
}

void BackendClientTest::accountCallsSendTheTableBodies()
{
    AccountRig rig;
    auto client = startedClient(rig);
    test::await(client->resendSignUpConfirmation("a@example.com"));
    test::await(client->signInWithPassword("a@example.com", "secret1"));
    const auto &r = rig.server->requests();
    QCOMPARE(r[0].route, "resend");
    QCOMPARE(r[0].json(), (QJsonObject{{"type", "signup"}, {"email", "a@example.com"}}));
    QCOMPARE(r[1].route, "token:password");
    QCOMPARE(r[1].json(), (QJsonObject{{"email", "a@example.com"}, {"password", "secret1"}}));
}

// An accepted recovery code opens a session but is reported as PasswordRecovery and not as
// SignedIn, so listeners can tell a reset from an ordinary sign-in.
void BackendClientTest::recoveryCodeAndPasswordUpdateReportEvents()
{
    AccountRig rig;
    auto client = startedClient(rig);
    EventLog log;
    log.listen(*client);
    test::await(client->verifyRecoveryCode("a@example.com", "123456"));
    QCOMPARE(rig.server->requestsTo("verify")[0].json(),
             (QJsonObject{{"type", "recovery"}, {"email", "a@example.com"}, {"token", "123456"}}));
    QVERIFY(client->currentSession());
    // Works only because the code above opened a session; updateWithoutSessionIsRefused() shows
    // the other case.
    const QJsonObject user = test::await(client->updatePassword("newpass1"));
    QCOMPARE(user.value("id").toString(), "user-1");
    QCOMPARE(rig.server->requestsTo("user")[0].json(), (QJsonObject{{"password", "newpass1"}}));
    QTRY_COMPARE(log.kinds(), (std::vector{AuthEventKind::InitialSession, AuthEventKind::PasswordRecovery,
                                           AuthEventKind::UserUpdated}));
}

// The client refuses by itself and sends nothing, but throws the same AuthFailure as for a refusal
// by the server, so callers handle both alike.
void BackendClientTest::updateWithoutSessionIsRefused()
{
    AccountRig rig;
    auto client = startedClient(rig);
    QVERIFY_THROWS_EXCEPTION(AuthFailure, test::await(client->updatePassword("newpass1")));
    QVERIFY(rig.server->requests().empty());
}

// The server words its refusals in several shapes. The rows fix which field supplies the message
// and when the code stays empty.
void BackendClientTest::refusalsCarryMessageStatusAndCode_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");

    // The code is taken from "error_code"; the number under "code" only repeats the HTTP status.
    QTest::newRow("current shape") << "token:password" << 400 << QByteArray("application/json")
                                   << QByteArray(R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})")
                                   << "Invalid login credentials" << "invalid_credentials";
    QTest::newRow("unconfirmed address") << "token:password" << 400 << QByteArray("application/json")
                                         << QByteArray(R"({"code":400,"error_code":"email_not_confirmed","msg":"Email not confirmed"})")
                                         << "Email not confirmed" << "email_not_confirmed";
    // With both fields present the description becomes the message, and "access_denied" is not
    // passed on as a code.
    QTest::newRow("older error/description shape") << "verify" << 403 << QByteArray("application/json")
                                                   << QByteArray(R"({"error":"access_denied","error_description":"Token has expired or is invalid"})")
                                                   << "Token has expired or is invalid" << QString();
    QTest::newRow("error only") << "recover" << 400 << QByteArray("application/json")
                                << QByteArray(R"({"error":"bad request"})") << "bad request" << QString();
    QTest::newRow("message shape") << "signup" << 422 << QByteArray("application/json")
                                   << QByteArray(R"({"message":"Password should be at least 6 characters"})")
                                   << "Password should be at least 6 characters" << QString();
    // The HTML body is not shown to the user; 502 gives "Bad Gateway" instead.
    QTest::newRow("non-JSON body falls back to the reason phrase")
        << "resend" << 502 << QByteArray("text/html") << QByteArray("<html>Bad gateway</html>") << "Bad Gateway" << QString();
    QTest::newRow("weak password") << "user" << 422 << QByteArray("application/json")
                                   << QByteArray(R"({"code":422,"error_code":"weak_password","msg":"Password is too weak"})")
                                   << "Password is too weak" << "weak_password";
}

void BackendClientTest::refusalsCarryMessageStatusAndCode()
{
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(QString, code);

    AccountRig rig;
    // Only the password update needs a session. The others run signed out, so their first request
    // is the one refused.
    auto client = route == "user" ? signedInClient(rig) : startedClient(rig);
    rig.server->refusals.insert(route, {status, contentType, body});
    try {
        if (route == "token:password")
            test::await(client->signInWithPassword("a@example.com", "secret1"));
        else if (route == "verify")
            test::await(client->verifyRecoveryCode("a@example.com", "123456"));
        else if (route == "recover")
            test::await(client->sendPasswordRecovery("a@example.com"));
        else if (route == "signup")
            test::await(client->signUp("a@example.com", "secret1"));
        else if (route == "resend")
            test::await(client->resendSignUpConfirmation("a@example.com"));
        else
            test::await(client->updatePassword("secret1"));
        QFAIL("the refusal was reported as success");
    } catch (const AuthFailure &f) {
        QCOMPARE(f.message(), message);
        // AuthFailure holds the status as text, so the number from the row is converted for the
        // comparison.
        QCOMPARE(f.status(), QString::number(status));
        QCOMPARE(f.code(), code);
    }
}

// A refusal is the server's considered answer; these failures are not, so they must come as
// another exception. LoginState depends on the difference: it shows a refusal's message and
// replaces the rest with a general text.
void BackendClientTest::plainFailuresAreNotRefusals_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("2xx reply that is not JSON") << "not json";
    QTest::newRow("2xx session without tokens") << "no tokens";
}

void BackendClientTest::plainFailuresAreNotRefusals()
{
    QFETCH(QString, failure);
    AccountRig rig;
    auto client = startedClient(rig);
    // The refusals table holds ready answers for a route, whatever their status, so it can also
    // supply a 200 that is no usable session.
    if (failure == "refused")
        rig.server.reset();
    else if (failure == "not json")
        rig.server->refusals.insert("token:password", {200, "text/html", "<html>welcome</html>"});
    else
        rig.server->refusals.insert("token:password", jsonAnswer(200, R"({"user":{"id":"u"}})"));
    // AuthFailure is caught before runtime_error. In the other order a refusal that is also a
    // runtime_error would pass unnoticed.
    try {
        test::await(client->signInWithPassword("a@example.com", "secret1"));
        QFAIL("the failure was reported as success");
    } catch (const AuthFailure &) {
        QFAIL("a plain failure came as a refusal");
    } catch (const std::runtime_error &) {
    }
    // An answer without tokens must not leave a half-filled session behind.
    QVERIFY(!client->currentSession());
}

// A request that gets no answer ends after 30 s. The delays are moved by hand to just before the
// limit and then onto it.
void BackendClientTest::stallEndsAtTheTimeLimit()
{
    AccountRig rig;
    auto client = startedClient(rig);
    rig.server->stalled.insert("token:password");
    auto task = client->signInWithPassword("a@example.com", "secret1");
    // The request must be in flight before the time is advanced, or the limit might not be running
    // yet.
    QTRY_COMPARE(rig.server->requests().size(), 1u);
    // 29,999 ms is one short of the limit and the call still waits; the next millisecond ends it
    // with an exception.
    rig.delay.advance(29999ms);
    QVERIFY(!task.isReady());
    rig.delay.advance(1ms);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(std::move(task)));
    QVERIFY(!client->currentSession());
}

void BackendClientTest::rateLimitAfterRepeatedCalls()
{
    AccountRig rig;
    auto client = startedClient(rig);
    // One request is let through and the next gets 429, so the second call below is the limited
    // one.
    rig.server->rateLimitAfter.insert("recover", 1);
    test::await(client->sendPasswordRecovery("a@example.com"));
    try {
        test::await(client->sendPasswordRecovery("a@example.com"));
        QFAIL("the second request was not limited");
    } catch (const AuthFailure &f) {
        QCOMPARE(f.status(), "429");
        QCOMPARE(f.code(), "over_email_send_rate_limit");
    }
}

// The content type decides the type of the result: JSON gives a QJsonValue, octet-stream a
// QByteArray and text a QString.
void BackendClientTest::functionRepliesAreDecodedByType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("JSON object") << QByteArray("application/json") << QByteArray(R"({"url":"https://x/y"})")
                                 << QVariant::fromValue(QJsonValue(QJsonObject{{"url", "https://x/y"}}));
    // The charset after the semicolon must not stop the reply from being read as JSON.
    QTest::newRow("JSON with charset") << QByteArray("application/json; charset=utf-8") << QByteArray("[1,2]")
                                       << QVariant::fromValue(QJsonValue(QJsonArray{1, 2}));
    QTest::newRow("JSON scalar") << QByteArray("application/json") << QByteArray("\"done\"")
                                 << QVariant::fromValue(QJsonValue(QStringLiteral("done")));
    // An empty body is not valid JSON, yet it counts as an empty reply and not as an error.
    QTest::newRow("empty JSON body is empty text") << QByteArray("application/json") << QByteArray() << QVariant(QString());
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    QTest::newRow("bytes") << QByteArray("application/octet-stream") << QByteArray("\x00\x01\xff", 3)
                           << QVariant(QByteArray("\x00\x01\xff", 3));
    QTest::newRow("text is UTF-8") << QByteArray("text/plain") << QByteArray("gr\xc3\xbc\xc3\x9f")
                                   << QVariant(QString::fromUtf8("grüß"));
}

void BackendClientTest::functionRepliesAreDecodedByType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QVariant, expected);
    AccountRig rig;
    auto client = startedClient(rig);
    rig.server->functions.insert("echo", {200, contentType, body});
    const FunctionResponse response = test::await(client->invokeFunction("echo", {}));
    QCOMPARE(response.status, 200);
    // Compares the type names first, so a reply decoded to the wrong type fails with both names in
    // the output.
    QCOMPARE(QByteArray(response.data.metaType().name()), QByteArray(expected.metaType().name()));
    QCOMPARE(response.data, expected);
}

// A failed function call carries the status, the reason phrase and the decoded body, so the caller
// can read the server's error field.
void BackendClientTest::functionFailureCarriesStatusBodyAndReason()
{
    AccountRig rig;
    auto client = startedClient(rig);
    rig.server->functions.insert("get-model-url", jsonAnswer(403, R"({"error":"not allowed"})"));
    // A success status with broken JSON is still a failure; it must not reach the caller as text.
    rig.server->functions.insert("broken", {200, "application/json", "{nope"});
    try {
        test::await(client->invokeFunction("get-model-url", {}));
        QFAIL("a 403 was reported as success");
    } catch (const FunctionException &e) {
        QCOMPARE(e.status(), 403);
        QCOMPARE(e.reasonPhrase(), "Forbidden");
        QCOMPARE(e.body().value<QJsonValue>().toObject().value("error").toString(), "not allowed");
    }
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(client->invokeFunction("broken", {})));
    // A name cannot reach another path.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(client->invokeFunction("../auth/v1/user", {})));
    // The two calls above were sent. The third was refused for its name before it became a
    // request.
    QCOMPARE(rig.server->requests().size(), 2u);

    // Without a body there is no content type either, which sets this call apart from one with an
    // empty JSON object.
    test::await(client->invokeFunctionWithoutBody("delete-account"));
    const auto sent = rig.server->requestsTo("functions/delete-account");
    QCOMPARE(sent[0].body, QByteArray());
    QVERIFY(!sent[0].headers.contains("content-type"));
}

// A listener that comes late gets the latest event first and then the new ones in order.
// InitialSession, which came before the sign-in, is not repeated.
void BackendClientTest::lateListenerGetsTheLatestEventFirstQueued()
{
    AccountRig rig;
    auto client = signedInClient(rig);
    EventLog late;
    late.listen(*client);
    QVERIFY(late.events.empty()); // delivered through the event loop, never inside the call
    test::await(client->signOut());
    QTRY_COMPARE(late.kinds(), (std::vector{AuthEventKind::SignedIn, AuthEventKind::SignedOut}));
    // An event carries the session as it was at that moment, so SignedIn still has one although
    // the client has signed out since.
    QVERIFY(late.events[0].session);
    QVERIFY(!late.events[1].session);
}

// A stored session is restored even when its token has lapsed, so the user counts as signed in at
// once and the renewal follows.
void BackendClientTest::expiredStoredSessionIsRenewedAfterTheInitialEvent()
{
    AccountRig rig;
    QJsonObject stored = rig.server->issueSession("user@example.com");
    // Puts the expiry 5 s before the rig's present time.
    stored["expires_at"] = double(rig.clock.now().toSecsSinceEpoch() - 5);
    test::await(rig.store->write(QJsonDocument(QJsonObject{{"session", stored}}).toJson()));

    auto client = std::make_shared<BackendClient>(rig.options());
    EventLog log;
    test::await(client->initialize());
    // initialize() has returned and the old token is still in place, so starting does not wait for
    // the renewal.
    QCOMPARE(client->currentSession()->accessToken, stored["access_token"].toString());
    log.listen(*client);
    QTRY_COMPARE(log.kinds(), (std::vector{AuthEventKind::InitialSession, AuthEventKind::TokenRefreshed}));
    QCOMPARE(client->currentSession()->accessToken, rig.server->lastAccessToken());
    // Supabase issues a new refresh token with a renewal. The store must hold that one, or the
    // next start would present a used token.
    QVERIFY(storedEntry(rig).contains(rig.server->lastRefreshToken().toUtf8()));
}

// A 400 means the server no longer accepts the refresh token, so trying again is pointless: the
// client signs out and empties the store. refreshSession() itself returns normally.
void BackendClientTest::refusedRenewalSignsOutAndForgetsTheEntry()
{
    AccountRig rig;
    auto client = signedInClient(rig);
    // Makes sure there is an entry to lose; otherwise the check after the renewal would prove
    // nothing.
    QVERIFY(storeHolds(rig));
    rig.server->refusals.insert("token:refresh_token",
                                jsonAnswer(400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
    EventLog log;
    log.listen(*client);
    // Moves the clock on by the token's full hour, so the session has expired when it is renewed.
    rig.clock.current = rig.clock.current.addSecs(3600);
    test::await(client->refreshSession());
    QVERIFY(!client->currentSession());
    QVERIFY(!storeHolds(rig));
    QTRY_COMPARE(log.kinds(), (std::vector{AuthEventKind::SignedIn, AuthEventKind::SignedOut}));
}

// A server that is down or out of reach says nothing about the session, so unlike a 400 it must
// not sign the user out.
void BackendClientTest::offlineRenewalKeepsTheSessionAndRetries()
{
    AccountRig rig;
    auto client = signedInClient(rig);
    const QString token = client->currentSession()->accessToken;
    const QByteArray entry = storedEntry(rig);

    // The server is down: the timer a minute before expiry renews, the backend answers 503.
    rig.server->refusals.insert("token:refresh_token", jsonAnswer(503, R"({"msg":"unavailable"})"));
    // Tokens last 3600 s and are renewed 60 s before they expire, so the timer fires at 3540 s.
    rig.delay.advance(3540s);
    QTRY_COMPARE(rig.server->requestsTo("token:refresh_token").size(), 1u);
    // Leaves time for the 503 to be processed; checked too early, the session would look unchanged
    // in any case.
    QTest::qWait(20);
    QCOMPARE(client->currentSession()->accessToken, token);
    QCOMPARE(storedEntry(rig), entry);

    // Back up: the retry renews.
    rig.server->refusals.clear();
    // The failed renewal is tried again after 30 s without a call from outside.
    rig.delay.advance(30s);
    QTRY_COMPARE(rig.server->requestsTo("token:refresh_token").size(), 2u);
    QTRY_COMPARE(client->currentSession()->accessToken, rig.server->lastAccessToken());
    QCOMPARE(client->latestEvent()->kind, AuthEventKind::TokenRefreshed);

    // No connection at all: still kept.
    const QString renewed = client->currentSession()->accessToken;
    rig.server.reset();
    test::await(client->refreshSession());
    QCOMPARE(client->currentSession()->accessToken, renewed);
    // The failed attempt reported nothing, so the latest event is still the renewal from before.
    QCOMPARE(client->latestEvent()->kind, AuthEventKind::TokenRefreshed);
}

// A refresh token may be good for a single use, so two calls that both find a lapsing access token
// must wait for one renewal and not start two.
void BackendClientTest::concurrentRequestsShareOneRenewal()
{
    AccountRig rig;
    rig.server->tokenLifetimeSecs = 5; // every request finds the token about to lapse
    auto client = signedInClient(rig);
    // Holding the renewal back keeps the first call waiting while the second one starts.
    rig.server->stalled.insert("token:refresh_token");
    auto first = client->invokeFunction("get-model-url", {});
    auto second = client->invokeFunction("get-model-url", {});
    QTRY_COMPARE(rig.server->requestsTo("token:refresh_token").size(), 1u);
    // Neither call goes out with the old token; both wait for the new one.
    QVERIFY(rig.server->requestsTo("functions/get-model-url").empty());
    rig.server->stalled.clear();
    rig.server->releaseStalled();
    test::await(std::move(first));
    test::await(std::move(second));
    // Counted again after both calls have ended, in case the second had started a renewal of its
    // own once the first was done.
    QCOMPARE(rig.server->requestsTo("token:refresh_token").size(), 1u);
    const QByteArray renewed = "Bearer " + rig.server->lastAccessToken().toLatin1();
    for (const auto &r : rig.server->requestsTo("functions/get-model-url"))
        QCOMPARE(header(r, "authorization"), renewed);
}

// The user signs out while a renewal is under way. Its answer brings a valid new session, which
// must be dropped, or it would sign the user in again.
void BackendClientTest::renewalFinishingAfterSignOutChangesNothing()
{
    AccountRig rig;
    auto client = signedInClient(rig);
    rig.server->stalled.insert("token:refresh_token");
    auto renewal = client->refreshSession();
    QTRY_COMPARE(rig.server->requestsTo("token:refresh_token").size(), 1u);
    // Signing out completes while the renewal is still stalled, so it does not wait for it.
    test::await(client->signOut());
    rig.server->stalled.clear();
    rig.server->releaseStalled();
    test::await(std::move(renewal));
    QVERIFY(!client->currentSession());
    QVERIFY(!storeHolds(rig));
    QCOMPARE(client->latestEvent()->kind, AuthEventKind::SignedOut);
}

// Three ways in which telling the server can go wrong: no server, no answer and an error as the
// answer.
void BackendClientTest::signOutNeverFails_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("server stopped") << "stopped";
    QTest::newRow("revoke stalled") << "stalled";
    QTest::newRow("revoke refused") << "refused";
}

// Signing out is a local matter first: the session, the stored entry and the event must be settled
// whatever the server does.
void BackendClientTest::signOutNeverFails()
{
    QFETCH(QString, server);
    AccountRig rig;
    auto client = signedInClient(rig);
    // Read before signing out, because the client forgets the token then and the revoke must still
    // carry it.
    const QByteArray token = rig.server->lastAccessToken().toLatin1();
    if (server == "stopped")
        rig.server.reset();
    else if (server == "stalled")
        rig.server->stalled.insert("logout");
    else
        rig.server->refusals.insert("logout", jsonAnswer(500, R"({"msg":"boom"})"));

    bool onSignedOutRan = false;
    // Code placed after signOut() must run, which it would not if an exception came out of it. The
    // lambda takes parameters instead of captures, because a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object.
    test::await([](std::shared_ptr<BackendClient> c, bool &ran) -> QCoro::Task<> {
        co_await c->signOut();
        ran = true;
    }(client, onSignedOutRan));
    QVERIFY(onSignedOutRan);
    QVERIFY(!client->currentSession());
    QVERIFY(!storeHolds(rig));
    QCOMPARE(client->latestEvent()->kind, AuthEventKind::SignedOut);
    if (rig.server) {
        // The revoke goes out afterwards, with the token captured before the session was dropped.
        QTRY_COMPARE(rig.server->requestsTo("logout").size(), 1u);
        QCOMPARE(header(rig.server->requestsTo("logout")[0], "authorization"), "Bearer " + token);
    }
    rig.delay.advance(30s); // ends the stalled revoke's wait
    // Runs the event loop briefly, so the ended revoke can finish while the rig still exists.
    QTest::qWait(10);
}
