/*
 * Checks MethodChannel over a pair of connected messengers, with the handler on the host end and
 * the calls coming from the app end. call() sends a request and settle() awaits it, turning a
 * result or a MethodChannelError into a plain Outcome whose fields the tests compare.
 * QCoro::waitFor runs the event loop until that Outcome is there. The cases cover normal, failed,
 * missing and late answers, and the thread on which the caller goes on.
 */
#include "tst_method_channel.h"

#include "channel/method_channel.h"

#include <QCoroTask>
#include <QTest>
#include <QThread>

#include <future>
#include <thread>

using namespace quendral;

namespace {

const QString kChannel = QStringLiteral("test/channel");

// Awaits a call on the app end and reports how it ended.
struct Outcome {
    // Stays invalid when the call ends in an error, while the two strings stay empty when it
    // succeeds.
    QVariant result;
    QString errorCode;
    QString errorMessage;
    bool notImplemented = false;
    bool resumedOnUiThread = false;
};

QCoro::Task<Outcome> settle(QCoro::Task<QVariant> pending)
{
    Outcome out;
    try {
        // A failed call throws here, so the catch below turns it into data that a test can
        // compare.
        out.result = co_await std::move(pending);
    } catch (const MethodChannelError &e) {
        out.errorCode = e.code();
        out.errorMessage = e.message();
        out.notImplemented = e.isNotImplemented();
    }
    // Read after the await, on both paths, so it tells which thread resumed the coroutine and not
    // which one started it.
    out.resumedOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    co_return out;
}

// The channel is a temporary: a pending call must not need it.
QCoro::Task<Outcome> call(const std::shared_ptr<BinaryMessenger> &messenger, const QString &channel, QString method,
                          QVariant args = {})
{
    // The channel goes away at the end of this statement, while the pending task moves into
    // settle's own frame and lives on there.
    return settle(MethodChannel(channel, messenger).invokeMethod(std::move(method), std::move(args)));
}

} // namespace

void MethodChannelTest::callAnsweredOnTheUiThread()
{
    auto [host, app] = BinaryMessenger::createPair();
    // This channel is a temporary as well: the handler has to stay registered with the messenger
    // after it is gone.
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall &c, MethodResult r) {
        r.success(QVariantMap{{"echo", c.arguments}, {"method", c.method}});
    });
    const Outcome out = QCoro::waitFor(call(app, kChannel, QStringLiteral("ping"), 7));
    QVERIFY(out.errorCode.isEmpty());
    QCOMPARE(out.result.toMap().value("echo"), QVariant(7));
    QCOMPARE(out.result.toMap().value("method"), QVariant(QStringLiteral("ping")));
}

void MethodChannelTest::callAnsweredFromAWorkerThread()
{
    auto [host, app] = BinaryMessenger::createPair();
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall &, MethodResult r) {
        // Takes its own copy of the result, because the handler returns long before the worker
        // answers.
        std::thread([r] {
            QThread::msleep(20);
            r.success(QStringLiteral("from worker"));
        }).detach();
    });
    const Outcome out = QCoro::waitFor(call(app, kChannel, QStringLiteral("work")));
    QCOMPARE(out.result, QVariant(QStringLiteral("from worker")));
    // The worker calls success(), yet the awaiting code has to go on in the application's main
    // thread.
    QVERIFY(out.resumedOnUiThread);
}

void MethodChannelTest::errorReplyThrowsWithCodeAndMessage()
{
    auto [host, app] = BinaryMessenger::createPair();
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall &, MethodResult r) {
        r.error(QStringLiteral("OCR_ERROR"), QStringLiteral("Unknown OCR failure."));
    });
    const Outcome out = QCoro::waitFor(call(app, kChannel, QStringLiteral("extractText")));
    QCOMPARE(out.errorCode, QStringLiteral("OCR_ERROR"));
    QCOMPARE(out.errorMessage, QStringLiteral("Unknown OCR failure."));
    // An error with a code must not be mistaken for a missing method.
    QVERIFY(!out.notImplemented);
}

void MethodChannelTest::notImplementedIsToldApartFromErrors()
{
    auto [host, app] = BinaryMessenger::createPair();
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall &, MethodResult r) { r.notImplemented(); });
    QVERIFY(QCoro::waitFor(call(app, kChannel, QStringLiteral("other"))).notImplemented);
    // A channel nobody listens on answers the same way.
    QVERIFY(QCoro::waitFor(call(app, QStringLiteral("test/nobody"), QStringLiteral("x"))).notImplemented);
}

void MethodChannelTest::throwingHandlerBecomesErrorReply()
{
    auto [host, app] = BinaryMessenger::createPair();
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall &c, MethodResult) {
        // The method name picks the exception: a MethodChannelError keeps its own code and
        // message, while another std exception is reported as ERROR with its what() text.
        if (c.method == QStringLiteral("typed"))
            throw MethodChannelError(QStringLiteral("INVALID_ARGS"), QStringLiteral("imagePath required"));
        throw std::runtime_error("disk on fire");
    });
    const Outcome typed = QCoro::waitFor(call(app, kChannel, QStringLiteral("typed")));
    QCOMPARE(typed.errorCode, QStringLiteral("INVALID_ARGS"));
    QCOMPARE(typed.errorMessage, QStringLiteral("imagePath required"));
    const Outcome plain = QCoro::waitFor(call(app, kChannel, QStringLiteral("plain")));
    QCOMPARE(plain.errorCode, QStringLiteral("ERROR"));
    QCOMPARE(plain.errorMessage, QStringLiteral("disk on fire"));
}

void MethodChannelTest::unansweredCallGetsAnErrorReply()
{
    auto [host, app] = BinaryMessenger::createPair();
    // The handler lets its MethodResult go without an answer, and the caller has to be told so
    // instead of waiting on.
    MethodChannel(kChannel, host).setMethodCallHandler([](const MethodCall &, MethodResult) {});
    QCOMPARE(QCoro::waitFor(call(app, kChannel, QStringLiteral("x"))).errorCode,
             QStringLiteral("NO_REPLY"));
}

void MethodChannelTest::replyAfterReceiverIsGoneIsDropped()
{
    auto [host, app] = BinaryMessenger::createPair();
    std::promise<void> receiverGone;
    // Shared because the handler and the thread each capture a copy, and a plain std::future
    // cannot be copied.
    std::shared_future<void> gone = receiverGone.get_future().share();
    std::promise<void> replied;
    auto repliedFuture = replied.get_future();
    MethodChannel(kChannel, host).setMethodCallHandler([gone, &replied](const MethodCall &, MethodResult r) {
        std::thread([r, gone, &replied] {
            gone.wait();
            // Runs only once the app end has been let go, so this answer has no receiver left.
            r.success(QStringLiteral("too late"));
            replied.set_value();
        }).detach();
    });

    auto task = call(app, kChannel, QStringLiteral("slow"));
    // Let the call reach the host and its worker start.
    QTest::qWait(20);
    // Closes the app end while the call is still pending; only then is the worker released, which
    // fixes the order the test is about.
    app.reset();
    receiverGone.set_value();
    // The wait has a limit, so a stuck worker fails the test instead of hanging it.
    QCOMPARE(repliedFuture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Gives a late reply that was queued for this thread its chance to arrive, which must do no
    // harm.
    QCoreApplication::processEvents();
    // The waiting call is told the channel closed instead of hanging.
    const Outcome out = QCoro::waitFor(std::move(task));
    // The closing has to decide the outcome; the late success must not replace it.
    QCOMPARE(out.errorCode, QStringLiteral("CHANNEL_CLOSED"));
}
