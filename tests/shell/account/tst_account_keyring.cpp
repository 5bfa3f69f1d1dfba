/*
 * Checks how BackendClient keeps its session through KeychainSessionStore, on the system's clock
 * and delays. With a usable keyring, sign-in writes an entry, a second client starts from it, and
 * sign-out or a refused renewal removes it. Without one, the same calls still succeed but the
 * session lives only in the client that signed in. The cases use different keys, so an entry from
 * one cannot be mistaken for that of another.
 */
#include "tst_account_keyring.h"

#include "account_rig.h"
#include "await.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

namespace {

const QString service = QStringLiteral("com.quendral.test");

// The rig's client on the real keyring and real timers.
BackendClient::Options keyringOptions(AccountRig &rig, const QString &key)
{
    rig.clock.current = QDateTime::currentDateTime(); // the fake backend's clock agrees with the client's
    auto options = rig.options();
    options.store = std::make_shared<KeychainSessionStore>(service, key);
    options.delay = &Delay::system();
    options.clock = &Clock::system();
    return options;
}

SessionStore::ReadResult readEntry(const QString &key) { return test::await(KeychainSessionStore(service, key).read()); }

// Searches the folder and its subfolders, hidden files included, since preference files may be
// hidden. A file that cannot be opened is passed over, and a missing folder gives false.
bool anyFileHolds(const QString &folder, const QByteArray &needle)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

void KeyringTest::signInStoresOneEntryAndNoPreference()
{
    AccountRig rig;
    {
        // Something else in the preference file, so that there is one to look into.
        QSettings prefs(QStringLiteral("com.quendral"), QStringLiteral("quendral"));
        // The QSettings object is destroyed at the end of this block, which writes the value to
        // disk before the folder is searched.
        prefs.setValue(QStringLiteral("delete_original_after_export"), false);
    }
    auto client = std::make_shared<BackendClient>(keyringOptions(rig, "sign-in"));
    test::await(client->initialize());
    test::await(client->signInWithPassword("user@example.com", "secret1"));
    const QByteArray token = rig.server->lastAccessToken().toLatin1();

    const auto entry = readEntry("sign-in");
    QCOMPARE(entry.status, SessionStore::ReadStatus::Found);
    QVERIFY(entry.data.contains(token));
    QVERIFY2(entry.data.contains(rig.server->lastRefreshToken().toLatin1()), entry.data.constData());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Shows that the search really reaches the preference file. Without this, the two negative
    // checks below would also pass on a wrong or empty folder.
    QVERIFY(anyFileHolds(config, "delete_original_after_export"));
    QVERIFY(!anyFileHolds(config, token));
    QVERIFY(!anyFileHolds(config, rig.server->lastRefreshToken().toLatin1()));

    // A later run knows the session as soon as it has initialised; a late listener hears it.
    auto next = std::make_shared<BackendClient>(keyringOptions(rig, "sign-in"));
    test::await(next->initialize());
    QVERIFY(next->currentSession());
    QCOMPARE(next->currentSession()->accessToken, QString::fromLatin1(token));
    EventLog late;
    late.listen(*next);
    QTRY_COMPARE(late.kinds(), std::vector{AuthEventKind::InitialSession});
    QVERIFY(late.events[0].session);

    // The second client signs out, yet the entry written by the first is gone afterwards, which
    // also leaves the keyring clean for another run.
    test::await(next->signOut());
    QCOMPARE(readEntry("sign-in").status, SessionStore::ReadStatus::NotFound);
}

void KeyringTest::storedEntryAtStart_data()
{
    QTest::addColumn<QString>("renewal");
    QTest::newRow("expired, renewed") << "renewed";
    QTest::newRow("expired, renewal refused") << "refused";
    QTest::newRow("expired, no connection") << "offline";
}

void KeyringTest::storedEntryAtStart()
{
    QFETCH(QString, renewal);
    AccountRig rig;
    rig.clock.current = QDateTime::currentDateTime();
    const QString key = QStringLiteral("start-") + renewal;
    QJsonObject session = rig.server->issueSession("user@example.com");
    // Five seconds in the past, in whole seconds: at 1000 the entry says 995. The client therefore
    // finds an expired session and starts a renewal while it initialises.
    session["expires_at"] = double(QDateTime::currentSecsSinceEpoch() - 5);
    const QByteArray stored = QJsonDocument(QJsonObject{{"session", session}}).toJson(QJsonDocument::Compact);
    QVERIFY(test::await(KeychainSessionStore(service, key).write(stored)));
    if (renewal == "refused")
        rig.server->refusals.insert("token:refresh_token",
                                    {400, "application/json", R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"});
    // The options are taken while the server still exists. The offline row destroys it only
    // afterwards, so the client starts with nothing to connect to.
    auto options = keyringOptions(rig, key);
    if (renewal == "offline")
        rig.server.reset();

    auto client = std::make_shared<BackendClient>(options);
    test::await(client->initialize());
    QVERIFY(client->currentSession()); // the initial event carries the stored session
    EventLog log;
    log.listen(*client);
    test::await(client->refreshSession()); // joins the renewal started at initialisation

    if (renewal == "renewed") {
        QTRY_COMPARE(log.kinds(), (std::vector{AuthEventKind::InitialSession, AuthEventKind::TokenRefreshed}));
        const auto entry = readEntry(key);
        QCOMPARE(entry.status, SessionStore::ReadStatus::Found);
        QVERIFY(entry.data.contains(rig.server->lastRefreshToken().toLatin1()));
    } else if (renewal == "refused") {
        QTRY_COMPARE(log.kinds(), (std::vector{AuthEventKind::InitialSession, AuthEventKind::SignedOut}));
        QVERIFY(!client->currentSession());
        QCOMPARE(readEntry(key).status, SessionStore::ReadStatus::NotFound);
    } else {
        // A missing event cannot be polled for: QTRY_COMPARE would pass at once, before a wrong
        // SignedOut had time to arrive. Hence a fixed wait, then one plain comparison.
        QTest::qWait(20);
        QCOMPARE(log.kinds(), std::vector{AuthEventKind::InitialSession});
        QCOMPARE(client->currentSession()->accessToken, session["access_token"].toString());
        QCOMPARE(readEntry(key).data, stored);
    }
    // The renewed and offline rows still have their entry here. In the refused row it is already
    // gone, so the result of the removal is not checked.
    test::await(KeychainSessionStore(service, key).remove());
}

void NoKeyringTest::signInWorksInMemoryOnly()
{
    AccountRig rig;
    rig.clock.current = QDateTime::currentDateTime();
    auto options = rig.options();
    options.store = std::make_shared<KeychainSessionStore>(service, QStringLiteral("memory-only"));
    options.delay = &Delay::system();
    options.clock = &Clock::system();
    // The same ten seconds as the bound at the end of the test. If the whole run stays below it,
    // no single wait can have lasted until the limit.
    options.timeLimit = 10s;

    QElapsedTimer elapsed;
    elapsed.start();
    auto client = std::make_shared<BackendClient>(options);
    test::await(client->initialize());
    QVERIFY(!client->currentSession());
    test::await(client->signInWithPassword("user@example.com", "secret1"));
    QVERIFY(client->currentSession());
    QCOMPARE(client->latestEvent()->kind, AuthEventKind::SignedIn);

    // Shares the store object with the first client through the copied options. Finding no session
    // here shows that the sign-in stayed in the first client and was not kept by the store either.
    auto next = std::make_shared<BackendClient>(options);
    test::await(next->initialize());
    QVERIFY(!next->currentSession());
    test::await(client->signOut());
    QVERIFY(!client->currentSession());
    // The keyring answered by itself: the time limit did not have to end a wait.
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
}
