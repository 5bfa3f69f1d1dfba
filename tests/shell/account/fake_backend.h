#pragma once

#include "base/clock.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <vector>

namespace quendral::test {

// A stand-in for the hosted backend's auth and functions services on 127.0.0.1, recording
// every request. Routes are named "signup", "token:password", "token:refresh_token",
// "resend", "recover", "verify", "user", "logout" and "functions/<name>".
class FakeBackend final : public QAbstractHttpServer {
public:
    struct Request {
        QByteArray method;
        QString route;
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QJsonObject json() const;
    };
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };

    explicit FakeBackend(Clock &clock = Clock::system());
    ~FakeBackend() override;

    QString url() const;
    const std::vector<Request> &requests() const { return m_requests; }
    std::vector<Request> requestsTo(const QString &route) const;

    // Switches.
    bool autoConfirm = false;
    qint64 tokenLifetimeSecs = 3600;
    QHash<QString, Answer> refusals;     // route → the answer instead of success
    QHash<QString, int> rateLimitAfter;  // route → 429 once it was called this often
    QSet<QString> stalled;               // route → never answered
    QHash<QString, Answer> functions;    // function name → its answer

    // Tokens issued so far; a refresh token works once.
    QString lastAccessToken() const { return m_lastAccess; }
    QString lastRefreshToken() const { return m_lastRefresh; }
    QJsonObject issueSession(const QString &email);
    // Answers the stalled requests as if they had never been stalled.
    void releaseStalled();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Answer answer(const Request &request);

    Clock &m_clock;
    quint16 m_port = 0;
    int m_issued = 0;
    QString m_lastAccess;
    QString m_lastRefresh;
    QSet<QString> m_liveRefresh;
    QSet<QString> m_liveAccess;
    std::vector<Request> m_requests;
    struct Held {
        Request request;
        QHttpServerResponder responder;
    };
    void respond(const Request &request, QHttpServerResponder &responder);
    std::vector<Held> m_stalled;
};

// An unsigned JSON Web Token whose payload names the role.
QString tokenWithRole(const QString &role);

} // namespace quendral::test
