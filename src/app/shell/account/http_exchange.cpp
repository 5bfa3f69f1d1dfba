/*
 * Sends one HTTP request and turns the result into either an HttpReply or an exception. perform
 * owns the network reply and reads it once finished, while exchange puts the time limit around it
 * and decides what counts as a failure. The two share a guarded pointer to the reply, through
 * which exchange can abort a request that perform is still waiting for.
 */
#include "http_exchange.h"

#include "base/timeout.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <stdexcept>

namespace quendral {

namespace {

// Defers the deletion to the event loop, because the coroutine may be resumed from one of the
// reply's own signals, where deleting it directly would destroy the sender.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

struct Outcome {
    HttpReply reply;
    QString transportError;
};

// All parameters are values, so the coroutine keeps its own copies. The shared manager in
// particular must live until the reply has finished.
QCoro::Task<Outcome> perform(std::shared_ptr<QNetworkAccessManager> manager, QNetworkRequest request,
                             QByteArray verb, QByteArray body, std::shared_ptr<QPointer<QNetworkReply>> handle)
{
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager->sendCustomRequest(request, verb, body));
    *handle = reply.get();
    co_await qCoro(reply.get()).waitForFinished();

    Outcome out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, as when the connection was refused. A 404 or 500
    // does have one and is returned as a normal reply.
    if (!status.isValid()) {
        out.transportError = reply->errorString();
        co_return out;
    }
    out.reply.status = status.toInt();
    out.reply.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // "Application/JSON; charset=utf-8" becomes "application/json", so callers can compare the
    // type directly.
    const qsizetype parameters = type.indexOf(';');
    out.reply.contentType = (parameters < 0 ? type : type.left(parameters)).trimmed().toLower();
    out.reply.body = reply->readAll();
    co_return out;
}

} // namespace

QCoro::Task<HttpReply> exchange(std::shared_ptr<QNetworkAccessManager> manager, QNetworkRequest request,
                                QByteArray verb, QByteArray body, std::chrono::milliseconds limit, Delay &delay)
{
    auto handle = std::make_shared<QPointer<QNetworkReply>>();
    std::optional<Outcome> outcome =
        co_await withTimeout(perform(std::move(manager), std::move(request), std::move(verb), std::move(body), handle),
                             limit, delay);
    if (!outcome) {
        // The guarded pointer turns null when the reply is destroyed, and then there is nothing
        // left to abort.
        if (QNetworkReply *stalled = handle->data())
            stalled->abort();
        throw std::runtime_error("The server did not answer in time.");
    }
    if (!outcome->transportError.isEmpty())
        throw std::runtime_error(("Could not reach the server: " + outcome->transportError).toStdString());
    co_return std::move(outcome->reply);
}

} // namespace quendral
