/*
 * Answers the account client's HTTP requests on the loopback address. handleRequest turns a
 * request into a short route name, records it, and either holds it back or passes it to respond,
 * which writes what answer chooses. The switches and token sets are shared by all requests, so a
 * reply depends on the calls before it. issueSession adds live tokens, which the refresh and user
 * routes check later.
 */
#include "fake_backend.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QTcpSocket>

namespace quendral::test {

namespace {

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// JSON Web Tokens use the URL alphabet without padding.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QString tokenWithRole(const QString &role)
{
    const QByteArray header = base64url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = base64url(json(QJsonObject{{"iss", "supabase"}, {"role", role}, {"ref", "test"}}));
    return QString::fromLatin1(header + "." + payload + "." + base64url("signature"));
}

// A body that is not a JSON object gives an empty object, so looking up its fields gives empty
// texts and no failure.
QJsonObject FakeBackend::Request::json() const { return QJsonDocument::fromJson(body).object(); }

// Port 0 lets the system pick a free port, so servers running at once do not collide; url() then
// reports the one chosen.
FakeBackend::FakeBackend(Clock &clock) : m_clock(clock) { m_port = listen(QHostAddress::LocalHost, 0); }

FakeBackend::~FakeBackend() = default;

QString FakeBackend::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

// Returns copies, which stay valid while further requests are recorded.
std::vector<FakeBackend::Request> FakeBackend::requestsTo(const QString &route) const
{
    std::vector<Request> out;
    for (const Request &r : m_requests)
        if (r.route == route)
            out.push_back(r);
    return out;
}

QJsonObject FakeBackend::issueSession(const QString &email)
{
    // The counter makes each pair unique: the first session has access-1 and refresh-1, the second
    // access-2 and refresh-2. Older tokens stay live when a new session is issued.
    ++m_issued;
    m_lastAccess = QStringLiteral("access-%1").arg(m_issued);
    m_lastRefresh = QStringLiteral("refresh-%1").arg(m_issued);
    m_liveAccess.insert(m_lastAccess);
    m_liveRefresh.insert(m_lastRefresh);
    // The expiry time is the injected clock's time plus the lifetime, so a test on virtual time
    // can reach it without waiting.
    return QJsonObject{
        {"access_token", m_lastAccess},
        {"refresh_token", m_lastRefresh},
        {"token_type", "bearer"},
        {"expires_in", double(tokenLifetimeSecs)},
        {"expires_at", double(m_clock.now().toSecsSinceEpoch() + tokenLifetimeSecs)},
        {"user", QJsonObject{{"id", "user-1"}, {"email", email}}},
    };
}

bool FakeBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Post:
        r.method = "POST";
        break;
    case QHttpServerRequest::Method::Put:
        r.method = "PUT";
        break;
    case QHttpServerRequest::Method::Get:
        r.method = "GET";
        break;
    default:
        r.method = "OTHER";
        break;
    }
    r.query = QUrlQuery(request.url());
    QString path = request.url().path();
    // The prefix is nine characters long, so "/auth/v1/signup" becomes "signup". The functions
    // prefix has fourteen.
    if (path.startsWith("/auth/v1/"))
        r.route = path.mid(9);
    else if (path.startsWith("/functions/v1/"))
        r.route = "functions/" + path.mid(14);
    else
        r.route = path;
    // The grant type comes from the query and separates sign-in from refresh, giving for example
    // "token:password".
    if (r.route == "token")
        r.route += ":" + r.query.queryItemValue("grant_type");
    // Header names do not depend on case in HTTP, so they are stored in lower case for the lookup
    // of "authorization".
    for (const auto &[name, value] : request.headers())
        r.headers.insert(name.toLower(), value);
    r.body = request.body();
    // Recording comes before any answer, so held requests are visible to tests and the rate limit
    // counts the current request.
    m_requests.push_back(r);

    QHttpServerResponder responder = makeResponder(request, socket);
    if (stalled.contains(r.route)) {
        // Moving the responder into the list keeps the reply open, so the client goes on waiting.
        m_stalled.push_back({r, std::move(responder)});
        return true;
    }
    // Unknown routes are answered here as well, with a 404 from answer, so this method returns
    // true in every case.
    respond(r, responder);
    return true;
}

void FakeBackend::releaseStalled()
{
    // The list is taken over before anything is answered, so each held request is answered once.
    // Replies follow the switches and tokens as they are now, not as they were on arrival. The
    // stalled set is unchanged, so later requests to those routes are held again.
    std::vector<Held> held = std::move(m_stalled);
    m_stalled.clear();
    for (Held &h : held)
        respond(h.request, h.responder);
}

void FakeBackend::respond(const Request &r, QHttpServerResponder &responder)
{
    const Answer a = answer(r);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(a.status);
    // With neither body nor content type only the status is sent, as for the 204 of logout.
    if (a.body.isEmpty() && a.contentType.isEmpty())
        responder.write(status);
    else
        responder.write(a.body, a.contentType, status);
}

void FakeBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

FakeBackend::Answer FakeBackend::answer(const Request &r)
{
    // The order decides which switch wins: the rate limit comes before a refusal, and both come
    // before the normal answer.
    if (auto limit = rateLimitAfter.find(r.route); limit != rateLimitAfter.end()) {
        // With a limit of 2, two requests pass and the third, already recorded, makes 3 > 2 and
        // gets the 429.
        if (int(requestsTo(r.route).size()) > *limit)
            return {429, "application/json",
                    json({{"code", 429}, {"error_code", "over_email_send_rate_limit"},
                          {"msg", "For security purposes, you can only request this after 60 seconds."}})};
    }
    if (auto refusal = refusals.find(r.route); refusal != refusals.end())
        return *refusal;

    const QJsonObject body = r.json();
    const QString email = body.value("email").toString();
    // Without autoConfirm the reply has a user but no tokens, so a sign-up alone does not give a
    // session.
    if (r.route == "signup") {
        if (autoConfirm)
            return {200, "application/json", json(issueSession(email))};
        return {200, "application/json", json({{"id", "user-1"}, {"email", email}, {"confirmation_sent_at", "now"}})};
    }
    if (r.route == "token:password" || r.route == "verify")
        return {200, "application/json", json(issueSession(email))};
    if (r.route == "token:refresh_token") {
        const QString token = body.value("refresh_token").toString();
        // Removing the token checks it and uses it up in one step, so sending it a second time
        // gives the 400.
        if (!m_liveRefresh.remove(token))
            return {400, "application/json",
                    json({{"code", 400}, {"error_code", "refresh_token_not_found"},
                          {"msg", "Invalid Refresh Token: Refresh Token Not Found"}})};
        return {200, "application/json", json(issueSession("user@example.com"))};
    }
    if (r.route == "resend" || r.route == "recover")
        return {200, "application/json", "{}"};
    if (r.route == "user") {
        // Skips the seven characters of "Bearer ". A missing header leaves an empty token, which
        // is not in the live set.
        const QByteArray bearer = r.headers.value("authorization").mid(7);
        if (!m_liveAccess.contains(QString::fromLatin1(bearer)))
            return {401, "application/json", json({{"code", 401}, {"error_code", "no_authorization"}, {"msg", "No valid session"}})};
        return {200, "application/json", json({{"id", "user-1"}, {"email", "user@example.com"}})};
    }
    // Logging out only sends the status and leaves the token sets as they are.
    if (r.route == "logout")
        return {204, {}, {}};
    if (r.route.startsWith("functions/")) {
        const QString name = r.route.mid(10);
        // A function without an entry of its own gets a successful reply with a sample URL, so
        // tests only set up the ones they want to differ.
        if (functions.contains(name))
            return functions.value(name);
        return {200, "application/json", json({{"url", "https://files.example/model.gguf"}})};
    }
    return {404, "application/json", json({{"message", "no route"}})};
}

} // namespace quendral::test
