#pragma once

#include "base/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace quendral {

// An HTTP answer of any status.
struct HttpReply {
    int status = 0;
    QString reasonPhrase;
    QByteArray contentType; // media type only, lower case, without parameters
    QByteArray body;
};

// Sends one request and waits at most `limit` for its answer. Every HTTP status is an answer;
// no connection, a TLS failure or the limit throw std::runtime_error with a readable message
// (the limit also aborts the request, so nothing lingers). The manager is shared so that a
// request outlives the object that started it.
QCoro::Task<HttpReply> exchange(std::shared_ptr<QNetworkAccessManager> manager, QNetworkRequest request,
                                QByteArray verb, QByteArray body, std::chrono::milliseconds limit, Delay &delay);

} // namespace quendral
