/*
 * Tests ModelDownloader against a local HTTP server with scripted replies, while a fake backend
 * hands out that server's address. Sockets run in real time but the waits between attempts are
 * virtual, so runDownload() pumps the event loop and advances the delay in turn. The attempts
 * table covers resuming, restarting and giving up; other tests cover the cached file, unusable
 * address replies and a missing backend client. The last test puts the downloader inside an
 * AiService and searches its messages and log for the signed address. The backend provider is
 * global, so cleanup() clears it after each test.
 */
#include "tst_model_downloader.h"

#include "ai_fakes.h"
#include "ai_test_helpers.h"
#include "await.h"
#include "fake_delay.h"
#include "scripted_model_runtime.h"
#include "test_http_server.h"

#include <QDir>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

using Response = TestHttpServer::Response;
// Lets a data column carry a list of scripted replies. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(QList<TestHttpServer::Response>)

namespace {

const QByteArray kBody = "0123456789abcdefghij"; // the whole "model", 20 bytes

Response ok(const QByteArray &body = kBody) { return Response{200, "OK", {}, body}; }

Response partialContent(qint64 start, const QByteArray &range, const QByteArray &body, bool length = true)
{
    Response r{206, "Partial Content", {{"Content-Range", "bytes " + range}}, body};
    r.noLength = !length;
    Q_UNUSED(start);
    return r;
}

Response status(int code, const QByteArray &reason) { return Response{code, reason, {}, "denied"}; }

// Installs the fake as the global provider and returns it, so that a test can count how often an
// address was asked for. The provider shares ownership until cleanup() replaces it.
std::shared_ptr<FakeBackend> backendFor(const QByteArray &url)
{
    auto backend = std::make_shared<FakeBackend>();
    const QString address = QString::fromUtf8(url);
    backend->answer = [address] { return FakeBackend::json(QJsonObject{{QStringLiteral("url"), address}}); };
    setBackendProvider([backend] { return backend; });
    return backend;
}

// Virtual time that also records every wait asked for.
class RecordingDelay final : public Delay {
public:
    FakeDelay inner;
    QList<qint64> asked;
    // Notes the wait before passing it on. The list is not cleared between downloads, so a second
    // run on the same object adds to the first.
    void schedule(std::chrono::milliseconds after, QObject *context, std::function<void()> fn) override
    {
        asked << qint64(after.count());
        inner.schedule(after, context, std::move(fn));
    }
};

// Runs a download to its end, moving virtual time through the waits between attempts.
QString runDownload(ModelDownloader &downloader, RecordingDelay &delay, QList<double> *progress, QList<qint64> *waits)
{
    auto state = std::make_shared<Started>();
    QString path;
    // The lambda captures nothing and takes pointers as parameters, because a coroutine copies its
    // parameters into its frame but reaches captures through the lambda object, which may be gone
    // by the time it resumes.
    auto task = [](ModelDownloader *d, QList<double> *p, QString *out) -> QCoro::Task<> {
        *out = co_await d->downloadModelFile([p](double v) { *p << v; });
    };
    auto running = track(task(&downloader, progress, &path), state);
    QElapsedTimer clock;
    clock.start();
    // The 20 s cap is real time, so a download that hangs ends as a failed comparison with "(still
    // running)" instead of blocking the run.
    while (!state->done && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Ten virtual seconds outlast the longest wait between attempts, 4 s, so one step ends
        // whichever wait is pending.
        if (delay.inner.pending() > 0)
            delay.inner.advance(10s);
    }
    *waits = delay.asked;
    if (!state->done)
        return QStringLiteral("(still running)");
    return state->error ? errorText(state->error) : QStringLiteral("ok");
}

} // namespace

// Qt Test calls this after each test and each data row, even a failed one, so no fake backend
// carries over to the next.
void ModelDownloaderTest::cleanup() { setBackendProvider({}); }

void ModelDownloaderTest::attempts_data()
{
    QTest::addColumn<QByteArray>("partial");       // on disk before; null: none
    QTest::addColumn<QList<Response>>("script");
    QTest::addColumn<QList<QByteArray>>("ranges"); // the Range header of each request ("" none)
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("model");         // the model file afterwards; null: none
    QTest::addColumn<bool>("partialLeft");
    QTest::addColumn<bool>("fractions");           // progress reported while the body streams

    // Eight bytes on disk are what makes the rows below expect "bytes=8-" and a reply that starts
    // at 8.
    const QByteArray head = kBody.left(8);
    QTest::newRow("fresh download writes the file") << QByteArray() << QList<Response>{ok()}
        << QList<QByteArray>{""} << "ok" << kBody << false << true;
    QTest::newRow("partial asks for the rest and 206 appends") << head
        << QList<Response>{partialContent(8, "8-19/20", kBody.mid(8))} << QList<QByteArray>{"bytes=8-"} << "ok"
        << kBody << false << true;
    // The junk shows that a full reply replaces the partial: appending would give 28 bytes that
    // begin with "junkjunk".
    QTest::newRow("200 to a range request truncates the partial") << QByteArray("junkjunk")
        << QList<Response>{ok()} << QList<QByteArray>{"bytes=8-"} << "ok" << kBody << false << true;
    // With neither a total nor a body length there is nothing to compare the size with and no
    // fraction to report, so the file is accepted as it came and the final 1.0 is the sole
    // progress value.
    QTest::newRow("206 without any length is installed untested") << head
        << QList<Response>{partialContent(8, "8-19/*", kBody.mid(8), false)} << QList<QByteArray>{"bytes=8-"}
        << "ok" << kBody << false << false;
    // Appending a body that starts at 0 to the 8 bytes on disk would duplicate the beginning, so
    // the partial is dropped and the next request carries no range.
    QTest::newRow("206 at the wrong start drops the partial, next attempt starts at 0") << head
        << QList<Response>{partialContent(0, "0-19/20", kBody), ok()} << QList<QByteArray>{"bytes=8-", ""} << "ok"
        << kBody << false << true;
    // The 8 at the end of the first reply closes the connection after 8 bytes. In the stall row
    // below, -1 turns that off and 5 stops the sending after 5 bytes with the connection open.
    QTest::newRow("cut connection resumes from what arrived") << QByteArray()
        << QList<Response>{Response{200, "OK", {}, kBody, false, 8}, partialContent(8, "8-19/20", kBody.mid(8))}
        << QList<QByteArray>{"", "bytes=8-"} << "ok" << kBody << false << true;
    QTest::newRow("stall hits the idle time-out, then resumes") << QByteArray()
        << QList<Response>{Response{200, "OK", {}, kBody, false, -1, 5}, partialContent(5, "5-19/20", kBody.mid(5))}
        << QList<QByteArray>{"", "bytes=5-"} << "ok" << kBody << false << true;
    // The same reply answers all three requests. First, 20 of 30 bytes arrive and are kept; then
    // "bytes=20-" gets a body that starts at 0, so the partial is dropped; the third attempt
    // starts afresh, again ends at 20 of 30, and that mismatch is the error reported.
    QTest::newRow("body short of the stated total fails the size test, the partial resumes")
        << QByteArray() << QList<Response>{partialContent(0, "0-19/30", kBody)}
        << QList<QByteArray>{"", "bytes=20-", ""}
        << "Model download failed after 3 attempts: Size mismatch: expected 30 bytes, got 20" << QByteArray() << false
        << true;
    // An HTTP error leaves the partial alone between attempts, which is why all three requests ask
    // for byte 8 on; it is deleted when the last attempt fails. 416 gets no special treatment, and
    // the error body counts as no progress.
    for (const auto &[code, reason] : QList<QPair<int, QByteArray>>{{403, "Forbidden"}, {416, "Range Not Satisfiable"},
                                                                     {500, "Internal Server Error"}}) {
        QTest::addRow("%d three times gives up and deletes the partial", code)
            << head << QList<Response>{status(code, reason)}
            << QList<QByteArray>{"bytes=8-", "bytes=8-", "bytes=8-"}
            << QStringLiteral("Model download failed after 3 attempts: HTTP %1 downloading model weights").arg(code)
            << QByteArray() << false << false;
    }
}

void ModelDownloaderTest::attempts()
{
    QFETCH(QByteArray, partial);
    QFETCH(QList<Response>, script);
    QFETCH(QList<QByteArray>, ranges);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, model);
    QFETCH(bool, partialLeft);
    QFETCH(bool, fractions);

    QTemporaryDir dir;
    RecordingDelay delay;
    TestHttpServer server;
    server.script = script;
    auto backend = backendFor(server.url());
    const QString modelPath = dir.filePath(modelFileName());
    if (!partial.isNull())
        QVERIFY(writeBytes(modelPath + ".download", partial));

    // The idle limit is real time: long enough that a loaded machine's slow reply is no stall,
    // short enough for the stall row.
    ModelDownloader downloader({dir.path(), 2000ms, 1500ms, &delay});
    QList<double> progress;
    QList<qint64> waits;
    QCOMPARE(runDownload(downloader, delay, &progress, &waits), outcome);

    // The number of ranges in the row is also the expected number of attempts, on which the checks
    // of backend calls and waits below rest.
    QCOMPARE(server.requests.size(), ranges.size());
    for (int i = 0; i < ranges.size(); ++i)
        QCOMPARE(server.requestHeader(i, "Range"), ranges.at(i).isEmpty() ? QByteArray() : ranges.at(i));
    QCOMPARE(backend->calls, int(ranges.size())); // a new address for every attempt
    QCOMPARE(QFile::exists(modelPath) ? readAll(modelPath) : QByteArray(), model);
    QCOMPARE(QFile::exists(modelPath + ".download"), partialLeft);
    if (outcome == QLatin1String("ok"))
        QCOMPARE(progress.last(), 1.0);
    // Besides the final 1.0, progress comes with every chunk when the size is known.
    QCOMPARE(progress.size() > (outcome == QLatin1String("ok") ? 1 : 0), fractions);
    // There is one wait fewer than attempts: none after a single attempt, 2000 for two, both for
    // three. No wait follows the last failure.
    QCOMPARE(waits, (QList<qint64>{2000, 4000}).first(ranges.size() - 1)); // 2 s, then 4 s, between attempts
    for (const QByteArray &request : server.requests) // no backend credential reaches the storage host
        QVERIFY(!request.contains("Authorization") && !request.contains("apikey"));
}

void ModelDownloaderTest::cachedFileIsUsedOnlyAboveTheLimit()
{
    QTemporaryDir dir;
    RecordingDelay delay;
    TestHttpServer server;
    server.script = {ok()};
    auto backend = backendFor(server.url());
    const QString modelPath = dir.filePath(modelFileName());
    ModelDownloader downloader({dir.path(), 2000ms, 2000ms, &delay});
    QList<double> progress;
    QList<qint64> waits;

    // One byte above the limit is enough to use the file: no address is asked for, and 1.0 is
    // reported once.
    QVERIFY(writeBytes(modelPath, QByteArray(kModelMinimumBytes + 1, 'm')));
    QCOMPARE(runDownload(downloader, delay, &progress, &waits), QStringLiteral("ok"));
    QCOMPARE(backend->calls, 0);
    QCOMPARE(progress, QList<double>{1.0});

    // A file of exactly the limit is not enough. It is no partial either, so the request carries
    // no range.
    QVERIFY(writeBytes(modelPath, QByteArray(kModelMinimumBytes, 'm')));
    QCOMPARE(runDownload(downloader, delay, &progress, &waits), QStringLiteral("ok"));
    QCOMPARE(server.requestHeader(0, "Range"), QByteArray()); // asks for the whole file
    QCOMPARE(readAll(modelPath), kBody);                        // and replaces the small one
}

void ModelDownloaderTest::signedUrlFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("failure");

    auto json = [](const QJsonValue &v) { return QVariant::fromValue(v); };
    QTest::newRow("empty url") << 200 << json(QJsonObject{{"url", ""}}) << "" << "get-model-url returned no URL (got: {\"url\":\"\"})";
    QTest::newRow("url not a text") << 200 << json(QJsonObject{{"url", 5}}) << "" << "get-model-url returned no URL (got: {\"url\":5})";
    QTest::newRow("array instead of object") << 200 << json(QJsonArray{}) << "" << "get-model-url returned no URL (got: [])";
    // The address is replaced even under a key other than "url", since the message quotes the
    // reply and would otherwise show the signature.
    QTest::newRow("addresses in the reply are scrubbed") << 200
        << json(QJsonObject{{"link", "https://storage.example/m?sig=SECRET"}}) << ""
        << "get-model-url returned no URL (got: {\"link\":\"<address>\"})";
    // The local test server is also plain http and its downloads succeed, so the refusal depends
    // on the host as well as the scheme.
    QTest::newRow("plain http off loopback is refused") << 200 << json(QJsonObject{{"url", "http://storage.example/m"}})
        << "" << "get-model-url returned an address that is not https.";
    QTest::newRow("500 with a body") << 500 << json(QJsonObject{{"error", "boom"}}) << "Internal Server Error"
        << "get-model-url failed (500): {\"error\":\"boom\"}";
    QTest::newRow("500 without a body gives the reason phrase") << 500 << json(QJsonValue(QString())) << "Internal Server Error"
        << "get-model-url failed (500): Internal Server Error";
}

void ModelDownloaderTest::signedUrlFailures()
{
    QFETCH(int, status);
    QFETCH(QVariant, data);
    QFETCH(QString, reason);
    QFETCH(QString, failure);
    auto backend = std::make_shared<FakeBackend>();
    // Gives the downloader both kinds of bad answer: an exception for a failed call, and a normal
    // response whose content holds no usable address.
    backend->answer = [=]() -> FunctionResponse {
        if (status >= 300)
            throw FunctionException(status, data, reason);
        return {status, data};
    };
    setBackendProvider([backend] { return backend; });
    try {
        (void)await(ModelDownloader::fetchSignedUrl());
        // Reached when no exception came, so a row cannot pass by getting an address.
        QFAIL("an unusable reply gave an address");
    } catch (const ModelDownloadError &e) {
        QCOMPARE(e.message(), failure);
    }
    QCOMPARE(backend->lastName, QStringLiteral("get-model-url"));
    QCOMPARE(backend->lastBody, (QJsonObject{{"model", "gemma3-1b-it-desktop"}}));
}

void ModelDownloaderTest::noClientSendsNoRequest()
{
    QTemporaryDir dir;
    RecordingDelay delay;
    TestHttpServer server;
    // A provider that returns null stands for a missing client. It counts as a failed attempt like
    // the others, so the waits of 2 s and 4 s still take place although the server gets no
    // request.
    setBackendProvider([] { return std::shared_ptr<BackendFunctions>(); });
    ModelDownloader downloader({dir.path(), 2000ms, 2000ms, &delay});
    QList<double> progress;
    QList<qint64> waits;
    QCOMPARE(runDownload(downloader, delay, &progress, &waits),
             QStringLiteral("Model download failed after 3 attempts: Supabase unavailable — cannot resolve the model URL."));
    QVERIFY(server.requests.isEmpty());
    QCOMPARE(waits, (QList<qint64>{2000, 4000}));
}

namespace {
// Qt takes plain functions as message handler and category filter, so what they need has to sit in
// these variables. While the pointer is null, messages are dropped.
QStringList *capturedLines = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLines)
        *capturedLines << message;
}
// Every level of our own categories, whatever the environment's logging rules say.
void enableOurCategories(QLoggingCategory *category)
{
    // The earlier filter goes first, so that the setting made below for our own categories has the
    // last word.
    if (previousFilter)
        previousFilter(category);
    if (QByteArray(category->categoryName()).startsWith("quendral."))
        category->setEnabled(QtDebugMsg, true);
}
} // namespace

void ModelDownloaderTest::signedAddressReachesNoLogNoFileNoMessage()
{
    QTemporaryDir dir;
    FakeDelay delay;
    TestHttpServer server;
    server.script = {status(500, "Internal Server Error")};
    // The marker in the query is what the test searches for later; it must reach the server and
    // appear nowhere else.
    auto backend = backendFor(server.url("/model.gguf?sig=SECRET"));
    auto runtime = std::make_shared<ScriptedModelRuntime>(delay);
    AiService::Dependencies deps;
    deps.runtime = runtime;
    deps.modelSource = std::make_shared<ModelDownloader>(ModelDownloader::Settings{dir.path(), 2000ms, 2000ms, &delay});
    deps.modelDirectory = dir.path();
    deps.delay = &delay;
    // Fixed to false so that the start also reaches the download on an ARM64 machine, where it
    // would otherwise be skipped.
    deps.isArm64Host = [] { return false; };
    AiService service(std::move(deps));

    QStringList lines;
    capturedLines = &lines;
    previousFilter = QLoggingCategory::installFilter(enableOurCategories);
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    auto state = std::make_shared<Started>();
    auto task = track(service.initEngine(), state);
    QElapsedTimer clock;
    clock.start();
    while (!state->done && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (delay.pending() > 0)
            delay.advance(10s);
    }
    // Handler, filter and pointer are put back before the first check, because a failed check
    // returns at once and would leave the handler with a pointer to the destroyed list.
    qInstallMessageHandler(previous);
    QLoggingCategory::installFilter(previousFilter);
    capturedLines = nullptr;

    QVERIFY(state->done);
    QCOMPARE(server.requests.size(), 3);
    QVERIFY(server.requests.first().contains("sig=SECRET")); // the address was used, unchanged
    QCOMPARE(service.errorMessage(), std::optional<QString>("Download failed: Model download failed after 3 attempts: "
                                                            "HTTP 500 downloading model weights"));
    // Asks for a minimum of captured lines first, as the search below would pass on an empty list.
    QVERIFY(lines.size() >= 6);
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QStringLiteral("SECRET")), qPrintable(line));
    const QByteArray log = readAll(dir.filePath(QStringLiteral("ai_init.log")));
    // Shows that the failure was logged, so that the missing marker means something.
    QVERIFY(log.contains("DOWNLOAD_FAILED"));
    QVERIFY(!log.contains("SECRET"));
}
