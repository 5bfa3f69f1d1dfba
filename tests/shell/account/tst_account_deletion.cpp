/*
 * Runs AccountDeletionService against the rig's backend and a fake library, then checks the
 * returned result, the request that was sent and whether the library was cleared. The service gets
 * its client from a function and the library's clearing from a second one, so a test can swap
 * either. The library may be emptied only after the backend has confirmed the deletion, and the
 * session stays open throughout.
 */
#include "tst_account_deletion.h"

#include "account_rig.h"
#include "await.h"
#include "log_capture.h"
#include "shell/account/account_deletion_service.h"

#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

// A library of two entries whose clearing the service may ask for.
struct FakeLibrary {
    int entries = 2;
    int leftBehind = 0;
    int cleared = 0;
    AccountDeletionService::ClearLibrary clearer()
    {
        // The lambda keeps a pointer to this object, so the FakeLibrary has to outlive the service
        // that holds it. The tests declare the library before the service, which destroys them in
        // the right order. The returned count is what the service turns into its warning.
        return [this]() -> QCoro::Task<int> {
            ++cleared;
            entries = 0;
            co_return leftBehind;
        };
    }
};

} // namespace

void AccountDeletionTest::answers_data()
{
    QTest::addColumn<QString>("reply"); // status:body, or "refused"
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("success");
    QTest::newRow("200 deletes") << R"(200:{"ok":true})" << QString() << true;
    QTest::newRow("202 with error entry") << R"(202:{"error":"x"})" << "x" << false;
    QTest::newRow("202 without error entry") << "202:{}" << "Deletion failed." << false;
    QTest::newRow("401") << R"(401:{"error":"unauthorized"})" << "An error occurred. Please try again." << false;
    QTest::newRow("500") << "500:{}" << "An error occurred. Please try again." << false;
    QTest::newRow("connection refused") << "refused" << "An error occurred. Please try again." << false;
}

void AccountDeletionTest::answers()
{
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QFETCH(bool, success);

    AccountRig rig;
    auto client = std::make_shared<BackendClient>(rig.options());
    test::await(client->initialize());
    test::await(client->signInWithPassword("user@example.com", "secret1"));
    // Read while the server still exists, because the refused row destroys it just below.
    const QByteArray token = rig.server->lastAccessToken().toLatin1();
    if (reply == "refused") {
        rig.server.reset();
    } else {
        // Splits at the first colon only, so colons in the JSON stay in the body:
        // 202:{"error":"x"} gives status 202 and body {"error":"x"}.
        const int colon = reply.indexOf(':');
        rig.server->functions.insert("delete-account",
                                     {reply.left(colon).toInt(), "application/json", reply.mid(colon + 1).toUtf8()});
    }
    FakeLibrary library;
    AccountDeletionService service([client] { return client; });
    service.setClearLibrary(library.clearer());

    LogCapture log;
    const auto result = test::await(service.deleteAccount());
    QCOMPARE(result.message, message);
    QCOMPARE(result.success, success);
    QVERIFY(result.libraryWarning.isEmpty());
    // The scan history goes only with the account; a refusal or failure touches nothing.
    QCOMPARE(library.entries, success ? 0 : 2);
    QCOMPARE(library.cleared, success ? 1 : 0);
    QVERIFY(client->currentSession()); // signing out is the caller's step
    // The general message hides the cause from the user, so exactly one log line has to carry it.
    // The 202 rows are left out, as they come with a message of their own.
    if (message == "An error occurred. Please try again.")
        QVERIFY(log.lines.filter(QRegularExpression("^AccountDeletionService: .+")).size() == 1);
    if (rig.server) {
        const auto sent = rig.server->requestsTo("functions/delete-account");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent[0].method, "POST");
        QCOMPARE(sent[0].body, QByteArray());
        QCOMPARE(sent[0].headers.value("authorization"), "Bearer " + token);
    }
}

void AccountDeletionTest::noClientIsNotConnected()
{
    FakeLibrary library;
    AccountDeletionService service([] { return std::shared_ptr<BackendClient>(); });
    service.setClearLibrary(library.clearer());
    const auto result = test::await(service.deleteAccount());
    QCOMPARE(result.message, "Not connected to server.");
    QVERIFY(!result.success);
    QCOMPARE(library.entries, 2);

    // The process's service asks the guard, which is not ready here.
    const auto fromGuard = test::await(AccountDeletionService::instance().deleteAccount());
    QCOMPARE(fromGuard.message, "Not connected to server.");
}

void AccountDeletionTest::leftoverFoldersAreReported_data()
{
    QTest::addColumn<int>("leftBehind");
    QTest::addColumn<QString>("warning");
    QTest::newRow("all gone") << 0 << QString();
    QTest::newRow("one left") << 1 << "1 file could not be deleted.";
    QTest::newRow("two left") << 2 << "2 files could not be deleted.";
}

void AccountDeletionTest::leftoverFoldersAreReported()
{
    QFETCH(int, leftBehind);
    QFETCH(QString, warning);
    AccountRig rig;
    auto client = std::make_shared<BackendClient>(rig.options());
    test::await(client->initialize());
    FakeLibrary library;
    // Folders left behind do not undo the deletion: the result is still a success, and the count
    // only shapes the warning. 0 gives none, 1 the singular and 2 the plural.
    library.leftBehind = leftBehind;
    AccountDeletionService service([client] { return client; });
    service.setClearLibrary(library.clearer());
    const auto result = test::await(service.deleteAccount());
    QVERIFY(result.success);
    QCOMPARE(result.libraryWarning, warning);
}
