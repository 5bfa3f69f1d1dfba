/*
 * Puts the model file on disk and gives its path. A file already in place above the minimum size
 * ends the work at once; otherwise up to three attempts run, each asking the backend for an
 * address, fetching into a partial file beside the target and renaming it when the transfer is
 * complete. The partial file's size is what one attempt hands to the next, as it sets the byte to
 * resume from. Failures inside an attempt are caught, stripped of addresses and followed by a
 * wait, and the caller gets a ModelDownloadError once the last attempt has failed.
 */
#include "model_downloader.h"

#include "services/backend_functions.h"
#include "base/clock.h"
#include "services/ecma_regex.h"
#include "base/latch.h"
#include "services/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace quendral {

QString modelFileName() { return QStringLiteral("gemma3-1b-it-int4.gguf"); }

namespace {

// An attempt's failure; a resume the server did not honour also throws the partial away.
struct AttemptFailure {
    QString text;
    bool deletePartial = false;
};

// Https is accepted for any host, plain http only for localhost or a loopback IP address. A host
// name that is no IP address gives a null QHostAddress, which is not loopback, so it fails the
// last test.
bool isUsableAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// The text is built from the error code alone, not from the reply's own error string, which can
// quote the requested address. An idle limit of 60000 ms reads as "60 s".
QString networkErrorText(QNetworkReply::NetworkError error, std::chrono::milliseconds idle)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused by the download server.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The download server closed the connection.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Download server not found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        // Only the transfer time-out cancels a reply we did not abort ourselves.
        return QStringLiteral("Download stalled: no data for %1 s.").arg(idle.count() / 1000.0);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection to the download server failed.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The download was redirected in an unsafe way.");
    default:
        return QStringLiteral("Network error %1 while downloading model weights.").arg(int(error));
    }
}

struct ContentRange {
    qint64 start = -1;
    // Empty when the server sends "*" for a size it does not know.
    std::optional<qint64> total;
};

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    static const QRegularExpression pattern = ecmaRegex(QStringLiteral("^bytes (\\d+)-(\\d+|\\*)/(\\d+|\\*)$"),
                                                        EcmaFlag::caseInsensitive);
    const auto match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    range.start = match.captured(1).toLongLong();
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    return range;
}

// One GET into the partial file. Gives the bytes the partial now holds.
QCoro::Task<qint64> downloadOnce(QUrl url, QString partialPath, qint64 resume, ModelDownloader::Settings settings,
                                 ProgressCallback onProgress)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(settings.idleTimeout.count()));
    // With an empty or absent partial no Range header is sent, so the server answers with the
    // whole file.
    if (resume > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(resume) + "-");

    QFile file(partialPath);
    Latch done;
    // A failure set here aborts the transfer. An HTTP error status goes into httpFailure instead
    // and lets the reply run to its end with the body discarded.
    std::optional<AttemptFailure> failure;
    std::optional<QString> httpFailure;
    bool headersSeen = false;
    qint64 received = 0;
    // The size of the whole file, not of this reply's body, so it can be compared with received,
    // which also counts the resumed bytes.
    std::optional<qint64> expected;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    // Declared after everything its reply's handlers touch, so it and its reply go first.
    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply = manager.get(request);
    // Keeps the first failure and only then aborts. Aborting makes the reply finish with a cancel
    // error, which would otherwise be reported as a stalled download.
    auto fail = [&](AttemptFailure f) {
        if (!failure)
            failure = std::move(f);
        if (reply)
            reply->abort();
    };
    // Called from metaDataChanged, from readyRead and once more after the end, since any of them
    // may be the first to see the status. headersSeen makes it act once, so the file is not opened
    // or truncated a second time.
    auto onHeaders = [&] {
        if (headersSeen || failure || !reply)
            return;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid())
            return;
        headersSeen = true;
        // From here on only the idle limit watches the transfer.
        connectTimer.stop();
        const int status = statusValue.toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
        if (status == 206) {
            const auto range = parseContentRange(reply->rawHeader("Content-Range"));
            // Appending a range that starts anywhere else would leave a gap or repeated bytes in
            // the file, so a missing or different start ends the attempt.
            if (!range || range->start != resume) {
                fail({QStringLiteral("The server did not resume at byte %1.").arg(resume), true});
                return;
            }
            // The range's total is the full size already. The content length covers just the
            // remaining part: 4000 bytes after a resume at 1000 gives 5000.
            if (range->total)
                expected = *range->total;
            else if (length.isValid())
                expected = length.toLongLong() + resume;
            received = resume;
            mode |= QIODevice::Append;
        } else if (status == 200) {
            if (length.isValid())
                expected = length.toLongLong();
            // A 200 carries the file from byte 0 even when a range was asked for, so the old
            // partial content is dropped and received stays 0.
            mode |= QIODevice::Truncate;
        } else {
            httpFailure = QStringLiteral("HTTP %1 downloading model weights").arg(status);
            return;
        }
        if (!file.open(mode))
            fail({QStringLiteral("Could not open the partial model file: ") + file.errorString()});
    };

    QObject::connect(&connectTimer, &QTimer::timeout, &connectTimer, [&] {
        fail({QStringLiteral("Connection timed out after %1 s.").arg(settings.connectTimeout.count() / 1000.0)});
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onHeaders);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // The file has to be open before the first chunk is written, whichever signal comes first.
        onHeaders();
        if (!reply)
            return;
        // Read before the checks, so the body of an error reply is drained and thrown away rather
        // than piling up in the buffer.
        const QByteArray chunk = reply->readAll();
        if (failure || httpFailure || !file.isOpen())
            return;
        // A short write, as on a full disk, counts as a failure too.
        if (file.write(chunk) != chunk.size()) {
            fail({QStringLiteral("Could not write the model file: ") + file.errorString()});
            return;
        }
        received += chunk.size();
        // No progress is reported while the full size is unknown. After a resume at 1000 of 5000
        // bytes, a first chunk of 1000 reports 0.4.
        if (expected && *expected > 0 && onProgress)
            onProgress(double(received) / double(*expected));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] { done.open(); });
    connectTimer.start(settings.connectTimeout);

    // A reply that has already finished will not emit finished again, so waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await done.wait();
    connectTimer.stop();
    // Covers a reply without a body, for which readyRead never ran.
    onHeaders();
    const QNetworkReply::NetworkError error = reply ? reply->error() : QNetworkReply::UnknownNetworkError;
    file.close();
    // The order of these tests picks the most telling cause. Our own failure comes before the
    // cancel error its abort produced, and the HTTP status before the network error Qt derives
    // from it.
    if (failure)
        throw *failure;
    if (httpFailure)
        throw AttemptFailure{*httpFailure};
    if (error != QNetworkReply::NoError)
        throw AttemptFailure{networkErrorText(error, settings.idleTimeout)};
    if (!headersSeen)
        throw AttemptFailure{QStringLiteral("The download server sent no reply.")};
    // Skipped when the server gave no size. The partial is kept on a mismatch, so 4000 bytes of an
    // expected 5000 let the next attempt resume at 4000.
    if (expected && *expected > 0 && *expected != received)
        throw AttemptFailure{QStringLiteral("Size mismatch: expected %1 bytes, got %2").arg(*expected).arg(received)};
    co_return received;
}

} // namespace

ModelDownloader::ModelDownloader(Settings settings) : m_settings(std::move(settings)) {}

QCoro::Task<QString> ModelDownloader::obtainModelFile(ProgressCallback onProgress)
{
    return downloadModelFile(std::move(onProgress));
}

QString ModelDownloader::scrubAddresses(const QString &text)
{
    // A match ends at white space, quotes or angle brackets, so the words around a quoted address
    // survive.
    static const QRegularExpression address = ecmaRegex(QStringLiteral("https?:\\/\\/[^\\s\"'<>]*"),
                                                        EcmaFlag::caseInsensitive);
    QString out = text;
    out.replace(address, QStringLiteral("<address>"));
    return out;
}

QString ModelDownloader::replyText(const QVariant &data)
{
    if (data.metaType() == QMetaType::fromType<QJsonValue>()) {
        const QJsonValue value = data.value<QJsonValue>();
        if (value.isObject())
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        if (value.isArray())
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toDouble());
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // Null and undefined values both end here; fetchSignedUrl tests for this text.
        return QStringLiteral("null");
    }
    if (data.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromUtf8(data.toByteArray());
    if (!data.isValid())
        return QStringLiteral("null");
    return data.toString();
}

namespace {

// A reply that is no JSON object, or whose "url" is missing or not a string, leaves the address
// empty and fails with the scrubbed reply in the message. The second failure does not quote the
// address.
QString addressFromReply(const QVariant &data)
{
    QString url;
    if (data.metaType() == QMetaType::fromType<QJsonValue>()) {
        const QJsonValue value = data.value<QJsonValue>().toObject().value(QStringLiteral("url"));
        if (value.isString())
            url = value.toString();
    }
    if (url.isEmpty())
        throw ModelDownloadError(ModelDownloader::scrubAddresses(QStringLiteral("get-model-url returned no URL (got: ")
                                                                 + ModelDownloader::replyText(data) + QStringLiteral(")")));
    if (!isUsableAddress(QUrl(url, QUrl::StrictMode)))
        throw ModelDownloadError(QStringLiteral("get-model-url returned an address that is not https."));
    return url;
}

} // namespace

// Uses no member, so a running download can call it after its downloader is gone. Every failure
// leaves as a ModelDownloadError with addresses scrubbed.
QCoro::Task<QString> ModelDownloader::fetchSignedUrl()
{
    // The local shared pointer keeps the client alive across the suspension.
    const std::shared_ptr<BackendFunctions> client = backendFunctions();
    if (!client)
        throw ModelDownloadError(QStringLiteral("Supabase unavailable — cannot resolve the model URL."));
    // Built outside the co_await: GCC 12 miscompiles initializer lists held across a suspension.
    QJsonObject body;
    body.insert(QStringLiteral("model"), QStringLiteral("gemma3-1b-it-desktop"));
    FunctionResponse response;
    try {
        response = co_await client->invokeFunction(QStringLiteral("get-model-url"), body);
    } catch (const FunctionException &e) {
        QString body = e.body().isValid() ? replyText(e.body()) : QString();
        // An error without a usable body falls back to the reason phrase.
        if (body.isEmpty() || body == QLatin1String("null"))
            body = e.reasonPhrase();
        throw ModelDownloadError(scrubAddresses(QStringLiteral("get-model-url failed (%1): %2").arg(e.status()).arg(body)));
    } catch (const std::exception &e) {
        throw ModelDownloadError(scrubAddresses(QString::fromUtf8(e.what())));
    }
    co_return addressFromReply(response.data);
}

QCoro::Task<QString> ModelDownloader::downloadModelFile(ProgressCallback onProgress)
{
    const Settings settings = m_settings; // this downloader may go away while the download runs
    // The copied settings hold just the pointer, so a Delay passed in must outlive the download.
    Delay &delay = settings.delay ? *settings.delay : Delay::system();
    const QDir folder(settings.modelDirectory);
    // An empty path would mean the current folder to QDir. This failure is thrown at once, without
    // any retry.
    if (settings.modelDirectory.isEmpty() || !QDir().mkpath(settings.modelDirectory))
        throw ModelDownloadError(QStringLiteral("Could not create the model folder."));
    const QString modelPath = folder.filePath(modelFileName());
    const auto report = [onProgress](double value) {
        if (onProgress)
            onProgress(value);
    };

    const QFileInfo cached(modelPath);
    // The size must exceed the minimum: a file of exactly 1048576 bytes is downloaded again.
    if (cached.exists() && cached.size() > kModelMinimumBytes) {
        qCDebug(lcAi).noquote() << "Model cached: " + modelPath;
        report(1.0);
        co_return modelPath;
    }

    // Kept in the same folder so that the later rename stays on one file system, and the final
    // name appears only after a complete transfer.
    const QString partialPath = modelPath + QStringLiteral(".download");
    constexpr int attempts = 3;
    QString lastFailure;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        qCDebug(lcAi).noquote() << QStringLiteral("Model download attempt %1/%2").arg(attempt).arg(attempts);
        try {
            // Asked for anew on each attempt, so a retry does not depend on an earlier signed
            // address.
            const QString address = co_await fetchSignedUrl();
            const QFileInfo partial(partialPath);
            // A partial left behind by an interrupted earlier run is resumed as well.
            const qint64 resume = partial.exists() ? partial.size() : 0;
            if (resume > 0)
                qCDebug(lcAi).noquote() << QStringLiteral("Resuming from %1 bytes").arg(resume);
            const qint64 received = co_await downloadOnce(QUrl(address), partialPath, resume, settings, report);
            // On POSIX systems std::rename replaces an existing target, such as a file too small
            // to count as cached, where QFile::rename would refuse.
            if (std::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(modelPath).constData()) != 0)
                throw AttemptFailure{QStringLiteral("Could not move the model file into place: ")
                                     + QString::fromLocal8Bit(std::strerror(errno))};
            report(1.0);
            qCDebug(lcAi).noquote() << QStringLiteral("Model saved: %1 (%2 bytes)").arg(modelPath).arg(received);
            co_return modelPath;
        } catch (const AttemptFailure &f) {
            lastFailure = scrubAddresses(f.text);
            if (f.deletePartial)
                QFile::remove(partialPath);
        } catch (const std::exception &e) {
            lastFailure = scrubAddresses(QString::fromUtf8(e.what()));
        }
        qCDebug(lcAi).noquote() << QStringLiteral("Download attempt %1 failed: ").arg(attempt) + lastFailure;
        if (attempt < attempts) {
            // Waits 2 s after the first failure and 4 s after the second; the third is not
            // followed by a wait. The wait stands outside the handlers because C++ does not allow
            // co_await in a catch block.
            const int seconds = 1 << attempt;
            qCDebug(lcAi).noquote() << QStringLiteral("Retrying in %1s...").arg(seconds);
            co_await delay.wait(std::chrono::seconds(seconds));
        }
    }
    // A later call then starts from byte 0 with three new attempts.
    QFile::remove(partialPath);
    throw ModelDownloadError(QStringLiteral("Model download failed after %1 attempts: ").arg(attempts) + lastFailure);
}

} // namespace quendral
