/*
 * Drives the account states without widgets and checks their messages, their flags and the
 * requests a fake server recorded. Tests that need a backend build an AccountRig and install a
 * client with guardedClient before they call the state; test::await then runs a call to its end
 * before the checks. The states report results through callbacks given to their constructors, so
 * the tests count or record those calls. The client is reached through SupabaseGuard, which
 * outlives a single test, so cleanup() has to reset it.
 */
#include "tst_account_states.h"

#include "account_rig.h"
#include "await.h"
#include "shell/account/account_deletion_service.h"
#include "shell/account/code_password_reset_state.h"
#include "shell/account/login_state.h"
#include "shell/account/reset_password_state.h"
#include "shell/account/settings_account_state.h"
#include "shell/account/supabase_guard.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTest>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

// Without this a client from one row would still be installed in the next; accountTitle() relies
// on starting with none.
void AccountStatesTest::cleanup() { SupabaseGuard::reset(); }

// Runs the same inputs in both modes. The mode is part of the row name, so the names stay unique.
void AccountStatesTest::signInValidation_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error"); // empty: sent
    for (bool signUp : {false, true}) {
        const char *mode = signUp ? "sign-up" : "sign-in";
        QTest::addRow("%s: empty address", mode) << signUp << "  " << "secret1" << "Please enter your email and password.";
        QTest::addRow("%s: blank password", mode) << signUp << "a@example.com" << "   " << "Please enter your email and password.";
        // The length counts after trimming: "  12345  " has nine characters but keeps five, one
        // short of the minimum.
        QTest::addRow("%s: five between blanks", mode) << signUp << "a@example.com" << "  12345  "
                                                       << "Password must be at least 6 characters.";
        // Here six characters remain after trimming, and the address loses its blanks too. The
        // test compares the request body with the trimmed values.
        QTest::addRow("%s: six between blanks sent trimmed", mode) << signUp << " a@example.com " << "  123456  " << QString();
    }
}

// A row with an error ends at the first block; a row without one must reach the server in the form
// the mode calls for.
void AccountStatesTest::signInValidation()
{
    QFETCH(bool, signUp);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, error);
    AccountRig rig;
    guardedClient(rig);
    int succeeded = 0;
    LoginState state([&succeeded] { ++succeeded; }, {});
    state.setSignUp(signUp);
    test::await(state.signInWithEmail(email, password));
    const auto &sent = rig.server->requests();
    if (!error.isEmpty()) {
        QCOMPARE(state.errorMessage().value_or(QString()), error);
        // Validation comes before the network, so a refused input leaves no request behind and the
        // form is usable again.
        QVERIFY(sent.empty());
        QVERIFY(!state.isLoading());
        return;
    }
    // Exactly one request: a sign-up is not followed by a sign-in of its own.
    QCOMPARE(sent.size(), 1u);
    QCOMPARE(sent[0].route, signUp ? "signup" : "token:password");
    QCOMPARE(sent[0].json().value("email").toString(), "a@example.com");
    QCOMPARE(sent[0].json().value("password").toString(), "123456");
}

// The first column is a keyword that the test turns into a setup; the second is the text the user
// gets to see.
void AccountStatesTest::signInFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");
    QTest::newRow("refusal passes through") << "refused" << "Invalid login credentials";
    QTest::newRow("no connection") << "offline" << "Authentication failed. Please try again.";
    QTest::newRow("no backend settings: no accounts in this build") << "no client" << LoginState::noAccountsText();
}

// Whatever the cause, a failed sign-in must leave a message, end the loading state and not run the
// success callback.
void AccountStatesTest::signInFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);
    AccountRig rig;
    guardedClient(rig);
    // The keyword picks where the call breaks. "refused" lets the server answer 400 with its own
    // text, "offline" destroys the server so nothing accepts the connection, and the remaining
    // case removes the client, so there is nothing to send with.
    if (failure == "refused")
        rig.server->refusals.insert("token:password",
                                    refusal(400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"));
    else if (failure == "offline")
        rig.server.reset();
    else
        SupabaseGuard::reset();
    bool succeeded = false;
    LoginState state([&succeeded] { succeeded = true; }, {});
    test::await(state.signInWithEmail("a@example.com", "secret1"));
    QCOMPARE(state.errorMessage().value_or(QString()), error);
    QVERIFY(!state.isLoading());
    QVERIFY(!succeeded);
}

// The fake server does not confirm addresses unless autoConfirm is set, so this sign-up yields no
// session. That is neither success nor error: the callback stays silent and a notice tells the
// user what to do.
void AccountStatesTest::signUpAwaitingConfirmationShowsTheNotice()
{
    AccountRig rig;
    guardedClient(rig);
    bool succeeded = false;
    LoginState state([&succeeded] { succeeded = true; }, {});
    state.setSignUp(true);
    test::await(state.signInWithEmail("a@example.com", "secret1"));
    QVERIFY(!succeeded);
    QCOMPARE(state.infoMessage().value_or(QString()),
             "Check your email and click the confirmation link, then come back here and sign in.");
    // The state left sign-up mode by itself, so the user can sign in on the same form after
    // confirming.
    QVERIFY(!state.isSignUp());
    QVERIFY(!state.isLoading());
    // A validation error keeps the notice; choosing a mode clears both.
    test::await(state.signInWithEmail("a@example.com", "123"));
    // "123" fails the length check, and the error now stands beside the notice instead of
    // replacing it.
    QVERIFY(state.infoMessage() && state.errorMessage());
    // The mode is already sign-in here, so this shows that the messages are cleared even when the
    // choice changes nothing.
    state.setSignUp(false);
    QVERIFY(!state.infoMessage() && !state.errorMessage());
}

void AccountStatesTest::signUpWithSessionSucceeds()
{
    AccountRig rig;
    // Set before the sign-up, because the server decides with this flag whether its answer carries
    // a session.
    rig.server->autoConfirm = true;
    auto client = guardedClient(rig);
    bool succeeded = false;
    LoginState state([&succeeded] { succeeded = true; }, {});
    state.setSignUp(true);
    test::await(state.signInWithEmail("a@example.com", "secret1"));
    QVERIFY(succeeded);
    QVERIFY(!state.infoMessage());
    QVERIFY(state.isLoading()); // closing the page is the caller's step
    QVERIFY(client->currentSession());
}

// Follows the two side paths of the login form, resending the confirmation and starting a password
// reset, on one state object. Later steps build on the counts of the earlier ones.
void AccountStatesTest::resendAndResetStart()
{
    AccountRig rig;
    guardedClient(rig);
    int succeeded = 0;
    QStringList opened;
    bool codeResult = false;
    // Takes the place of the code page: it records the address it was opened with and returns its
    // result. codeResult is captured by reference, so changing the variable later changes the
    // answer of the next call.
    LoginState state([&succeeded] { ++succeeded; }, [&](QString email) -> QCoro::Task<bool> {
        opened << email;
        co_return codeResult;
    });

    // Three blanks trim to nothing, so this counts as a missing address just like the empty string
    // below.
    test::await(state.resetPassword("   "));
    QCOMPARE(state.errorMessage().value_or(QString()), "Enter your email address first.");
    test::await(state.resendConfirmation(""));
    QCOMPARE(state.errorMessage().value_or(QString()), "Enter your email address first.");
    QVERIFY(rig.server->requests().empty());

    // The notice shows the trimmed address, not the text as typed.
    test::await(state.resendConfirmation(" a@example.com "));
    QCOMPARE(state.infoMessage().value_or(QString()), "Confirmation email resent to a@example.com");

    // Back from the code page with false: the form again, without messages.
    test::await(state.resetPassword(" a@example.com "));
    // The code page also receives the trimmed address.
    QCOMPARE(opened, QStringList{"a@example.com"});
    QVERIFY(!state.errorMessage() && !state.infoMessage() && !state.isLoading());
    QCOMPARE(succeeded, 0);
    // With true from the code page the user counts as signed in, so the login form's own success
    // callback must run.
    codeResult = true;
    test::await(state.resetPassword("a@example.com"));
    QCOMPARE(succeeded, 1);

    // The code page may open only after the server accepted the request. The refusal therefore
    // leaves opened at the two entries from the calls above, and the user gets a general message
    // instead of the server's.
    rig.server->refusals.insert("recover", refusal(500, "{}"));
    test::await(state.resetPassword("a@example.com"));
    QCOMPARE(state.errorMessage().value_or(QString()), "Failed to send reset email. Please try again.");
    QCOMPARE(opened.size(), 2);
}

// The rows fix the order of the rules as well as their texts: wrong or expired codes come first,
// then rate limits, then the password rules, and a general text for the rest.
void AccountStatesTest::friendlyErrors_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    const QString wrong = QString::fromUtf8("That code is incorrect or has expired. Check the newest email, or tap \"Resend code\".");
    const QString wait = "Please wait a minute before requesting another code.";
    QTest::newRow("otp_expired") << "x" << "403" << "otp_expired" << wrong;
    QTest::newRow("Expired in mixed case, no code") << "Token has ExPiReD" << "403" << "" << wrong;
    // Matches two rules, "invalid" in the message and 429 as the status. The first one wins, so
    // the user is told about the code and not asked to wait.
    QTest::newRow("429 with invalid is rule 1") << "Invalid request" << "429" << "" << wrong;
    QTest::newRow("rate limit code") << "x" << "400" << "over_email_send_rate_limit" << wait;
    QTest::newRow("status 429") << "x" << "429" << "" << wait;
    QTest::newRow("rate limit in message") << "Email Rate Limit exceeded" << "400" << "" << wait;
    QTest::newRow("security purposes") << "For security purposes, wait" << "400" << "" << wait;
    QTest::newRow("same_password") << "x" << "422" << "same_password" << "Choose a password different from your old one.";
    // The one row whose message reaches the user as the server wrote it, since it says what is
    // wrong with the password.
    QTest::newRow("weak_password keeps the message") << "Password is too weak" << "422" << "weak_password"
                                                     << "Password is too weak";
    QTest::newRow("anything else") << "boom" << "500" << "" << "Something went wrong. Please try again.";
}

// friendlyError works on the failure alone, so neither a state object nor a server is needed.
void AccountStatesTest::friendlyErrors()
{
    QFETCH(QString, message);
    QFETCH(QString, status);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(CodePasswordResetState::friendlyError(AuthFailure(message, status, code)), expected);
}

void AccountStatesTest::codeInputFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("pasted with blanks") << "12 34 56" << "123456";
    // Ten digits are the most the field keeps; surplus ones are cut from the end.
    QTest::newRow("eleventh digit dropped") << "12345678901" << "1234567890";
    // Only ASCII digits count. The two Arabic-Indic digits are digits to Unicode as well, so a
    // check by character class would let them through; here 12 and 56 remain.
    QTest::newRow("Arabic-Indic digits dropped") << QString::fromUtf8("12٣٤56") << "1256";
    QTest::newRow("letters dropped") << "a1b2c3" << "123";
}

void AccountStatesTest::codeInputFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CodePasswordResetState state("a@example.com", [](bool) {});
    state.editCode(typed);
    QCOMPARE(state.code(), kept);
    QVERIFY(CodePasswordResetState::codePattern().isValid());
}

// The form reports one error at a time, in the order code, password length, confirmation.
void AccountStatesTest::codeFormCheck_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error"); // empty: passes the form
    QTest::newRow("five digits") << "12345" << "secret1" << "secret1" << "Enter the 6-digit code from the email.";
    // Both the code and the password are too short; the code is the one reported.
    QTest::newRow("short code and short password report the code") << "123" << "abc" << "abc"
                                                                   << "Enter the 6-digit code from the email.";
    // " abcde " trims to five characters and then equals the confirmation, so the length is the
    // only thing wrong.
    QTest::newRow("short password") << "123456" << " abcde " << "abcde" << "Password must be at least 6 characters.";
    QTest::newRow("mismatch") << "123456" << "secret1" << "secret2" << "Passwords do not match.";
    // The confirmation is trimmed before it is compared, so blanks around it are no mismatch.
    QTest::newRow("six digits") << "123456" << "secret1" << " secret1 " << QString();
    // Codes of six to ten digits are accepted, although the error text speaks of six.
    QTest::newRow("ten digits") << "1234567890" << "secret1" << "secret1" << QString();
}

void AccountStatesTest::codeFormCheck()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    AccountRig rig;
    guardedClient(rig);
    // An optional tells three outcomes apart: empty while the page is still open, false for
    // leaving it and true for success.
    std::optional<bool> closed;
    CodePasswordResetState state("a@example.com", [&closed](bool r) { closed = r; });
    state.editCode(code);
    test::await(state.submit(password, confirmation));
    if (!error.isEmpty()) {
        QCOMPARE(state.errorMessage().value_or(QString()), error);
        // A form error sends nothing and keeps the page open, so the user can correct the input.
        QVERIFY(rig.server->requests().empty());
        QVERIFY(!closed);
        return;
    }
    // A passing form makes two requests: "verify" trades the code for a session, and "user" sets
    // the trimmed password with that session.
    QCOMPARE(rig.server->requestsTo("verify")[0].json().value("token").toString(), code);
    QCOMPARE(rig.server->requestsTo("user")[0].json().value("password").toString(), "secret1");
    QCOMPARE(closed, std::optional<bool>(true));
}

// The submit can fail halfway, with the code accepted and the password refused. The state then
// remembers the accepted code and repeats only the password step.
void AccountStatesTest::verifiedCodeIsNotSentAgain()
{
    AccountRig rig;
    guardedClient(rig);
    // The refusal sits on "user" and not on "verify", so the first submit gets past the code.
    rig.server->refusals.insert("user", refusal(422, R"({"code":422,"error_code":"same_password","msg":"New password should be different"})"));
    std::optional<bool> closed;
    CodePasswordResetState state("a@example.com", [&closed](bool r) { closed = r; });
    state.editCode("123456");
    test::await(state.submit("secret1", "secret1"));
    QVERIFY(state.codeVerified());
    QCOMPARE(state.errorMessage().value_or(QString()), "Choose a password different from your old one.");
    QVERIFY(!state.isSubmitting());

    rig.server->refusals.clear();
    // Counted before the second submit: one more request, and that one to "user", proves that no
    // second "verify" went out.
    const std::size_t before = rig.server->requests().size();
    test::await(state.submit("secret2", "secret2"));
    QCOMPARE(rig.server->requests().size(), before + 1);
    QCOMPARE(rig.server->requests().back().route, "user");
    QCOMPARE(closed, std::optional<bool>(true));
}

// The countdown runs on rig.delay, which moves only when the test advances it, so a minute passes
// without waiting.
void AccountStatesTest::resendCooldownCountsDown()
{
    AccountRig rig;
    guardedClient(rig);
    CodePasswordResetState state("a@example.com", [](bool) {}, rig.delay);
    state.startResendCooldown();
    QCOMPARE(state.resendSeconds(), 60);
    QCOMPARE(state.resendLabel(), "Resend code (60 s)");
    QVERIFY(!state.resendEnabled());
    rig.delay.advance(1s);
    QCOMPARE(state.resendLabel(), "Resend code (59 s)");
    // 1 s and 58 s have now passed of the 60, which leaves 1. The button must stay disabled until
    // the last second is gone.
    rig.delay.advance(58s);
    QCOMPARE(state.resendSeconds(), 1);
    rig.delay.advance(1s);
    QCOMPARE(state.resendLabel(), "Resend code");
    QVERIFY(state.resendEnabled());
    // Time after the end must not push the counter below zero.
    rig.delay.advance(5s);
    QCOMPARE(state.resendSeconds(), 0);

    // A sent code clears the input and starts it again; a rate-limited one does not.
    state.editCode("123456");
    test::await(state.resendCode());
    QCOMPARE(state.code(), QString());
    QCOMPARE(state.infoMessage().value_or(QString()), "A new code was sent to a@example.com. Use the code from the newest email.");
    QCOMPARE(state.resendSeconds(), 60);
    // Lets the cooldown of the code just sent run out, so the next resend starts with the button
    // enabled.
    rig.delay.advance(60s);
    // The limit is one "recover" request, and the resend above was that one, so the next is
    // refused.
    rig.server->rateLimitAfter.insert("recover", 1);
    test::await(state.resendCode());
    QCOMPARE(state.errorMessage().value_or(QString()), "Please wait a minute before requesting another code.");
    // No code was sent, so no new cooldown starts and the user may try again.
    QVERIFY(state.resendEnabled());
}

// The page can be closed and its state deleted while a submit still waits for the server. The
// submit must finish without touching the deleted state or calling its callback again.
void AccountStatesTest::backWhileARequestRuns()
{
    AccountRig rig;
    guardedClient(rig);
    rig.server->stalled.insert("verify");
    // A list rather than a single value, so that a second callback would show up.
    std::vector<bool> results;
    // Created with new because the test deletes it halfway, while the submit is still suspended.
    auto *state = new CodePasswordResetState("a@example.com", [&results](bool r) { results.push_back(r); });
    QPointer<CodePasswordResetState> alive(state);
    state->editCode("123456");
    auto submit = state->submit("secret1", "secret1");
    // Waits until the server holds the request; otherwise back() could run before there is
    // anything in flight.
    QTRY_COMPARE(rig.server->requestsTo("verify").size(), 1u);
    QVERIFY(state->isSubmitting());
    state->back();
    // back() reports false at once and does not wait for the stalled request.
    QCOMPARE(results, std::vector<bool>{false});
    delete state; // the page closes
    // The stall is lifted before the held answers are released, so a request that comes later is
    // not held again.
    rig.server->stalled.clear();
    rig.server->releaseStalled();
    test::await(std::move(submit));
    // The request the user made runs to its end; the closed page hears nothing of it.
    QCOMPARE(results, std::vector<bool>{false});
    // The password update was sent after the state was deleted, so the submit did not depend on it
    // to get there.
    QCOMPARE(rig.server->requestsTo("user").size(), 1u);
}

// Walks one page through blank input, a short password, a missing session and success; each call
// replaces the message of the one before.
void AccountStatesTest::newPasswordPage()
{
    AccountRig rig;
    auto client = guardedClient(rig);
    ResetPasswordState state;
    test::await(state.updatePassword("  ", ""));
    QCOMPARE(state.errorMessage().value_or(QString()), "Please enter a new password.");
    test::await(state.updatePassword("abc", "abc"));
    QCOMPARE(state.errorMessage().value_or(QString()), "Password must be at least 6 characters.");
    // No session: the client's refusal message.
    test::await(state.updatePassword("secret1", "secret1"));
    QCOMPARE(state.errorMessage().value_or(QString()), "Auth session missing!");
    // Changing a password needs a session, and this sign-in provides it. The same call that was
    // refused above now succeeds.
    test::await(client->signInWithPassword("a@example.com", "secret0"));
    test::await(state.updatePassword("secret1", "secret1"));
    QVERIFY(state.success());
    QVERIFY(!state.isLoading());
    SupabaseGuard::reset();
    // A new state after the reset finds no client at all. It then shows the general text, while
    // the refusal above came through in the client's words.
    ResetPasswordState offline;
    test::await(offline.updatePassword("secret1", "secret1"));
    QCOMPARE(offline.errorMessage().value_or(QString()), "Failed to update password. Please try again.");
}

// The typed text is compared exactly: no trimming and no ignoring of case, unlike the address and
// password fields.
void AccountStatesTest::deleteGate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("lower case") << "delete" << false;
    QTest::newRow("trailing blank") << "DELETE " << false;
    QTest::newRow("exact") << "DELETE" << true;
    QTest::newRow("one letter removed") << "DELET" << false;
}

void AccountStatesTest::deleteGate()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QCOMPARE(SettingsAccountState::deleteConfirmEnabled(typed), enabled);
    QVERIFY(SettingsAccountState::deletionDialogBody().contains("the scan history"));
}

// The title comes from the user record's own address, then from the one in its metadata, and last
// from a fixed text.
void AccountStatesTest::accountTitle_data()
{
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("title");
    QTest::newRow("record e-mail") << QJsonObject{{"id", "u"}, {"email", "a@example.com"}} << "a@example.com";
    QTest::newRow("metadata e-mail") << QJsonObject{{"id", "u"}, {"user_metadata", QJsonObject{{"email", "m@example.com"}}}}
                                     << "m@example.com";
    QTest::newRow("neither") << QJsonObject{{"id", "u"}} << "Signed in";
}

void AccountStatesTest::accountTitle()
{
    QFETCH(QJsonObject, user);
    QFETCH(QString, title);
    AccountRig rig;
    // The server issues the session so that it has the usual fields; only the user record is then
    // replaced by the one from the row.
    QJsonObject session = rig.server->issueSession("x");
    session["user"] = user;
    // The session must be in the store before the client is made, since the client restores it
    // when it starts.
    test::await(rig.store->write(QJsonDocument(QJsonObject{{"session", session}}).toJson()));
    SettingsAccountState signedOut({});
    QVERIFY(!signedOut.signedIn()); // no client yet
    guardedClient(rig);
    SettingsAccountState state({});
    QVERIFY(state.signedIn());
    QCOMPARE(state.accountTitle(), title);
}

// The status is the server's answer to the delete-account function; the test derives the other
// expectations from it.
void AccountStatesTest::deletionEndsTheAccountOrTouchesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("snackBar");
    QTest::newRow("deleted") << 200 << QString();
    QTest::newRow("refused") << 500 << "An error occurred. Please try again.";
}

// Local data may go only after the server has confirmed the deletion. With 200 the library, the
// session and the sign-in all end; with 500 the two library entries and the session stay and the
// callback does not run.
void AccountStatesTest::deletionEndsTheAccountOrTouchesNothing()
{
    QFETCH(int, status);
    QFETCH(QString, snackBar);
    AccountRig rig;
    auto client = guardedClient(rig);
    test::await(client->signInWithPassword("a@example.com", "secret1"));
    rig.server->functions.insert("delete-account", {status, "application/json", "{}"});
    QStringList library{"first", "second"};
    // Declared before the state that keeps a pointer to it, so it is destroyed after that state.
    AccountDeletionService service;
    service.setClearLibrary([&library]() -> QCoro::Task<int> {
        library.clear();
        co_return 0;
    });
    int signedOutRuns = 0;
    SettingsAccountState state([&signedOutRuns] { ++signedOutRuns; }, &service);
    const auto outcome = test::await(state.deleteAccount());
    QCOMPARE(outcome.success, status == 200);
    QCOMPARE(outcome.snackBar, snackBar);
    QCOMPARE(library.size(), status == 200 ? 0 : 2);
    QCOMPARE(bool(client->currentSession()), status != 200);
    QCOMPARE(signedOutRuns, status == 200 ? 1 : 0);
}

// The server goes away after the sign-in. Signing out must still end the local session and run the
// callback once, whether or not the server can be told.
void AccountStatesTest::signOutOfflineStillRunsOnSignedOut()
{
    AccountRig rig;
    auto client = guardedClient(rig);
    test::await(client->signInWithPassword("a@example.com", "secret1"));
    rig.server.reset();
    int signedOutRuns = 0;
    SettingsAccountState state([&signedOutRuns] { ++signedOutRuns; });
    test::await(state.signOut());
    QCOMPARE(signedOutRuns, 1);
    QVERIFY(!client->currentSession());
    QTest::qWait(20); // the revoke's refused connection
}
