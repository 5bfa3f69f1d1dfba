/*
 * Signs users in and out against Supabase over HTTP, keeps their session current and calls the
 * backend's functions. Apart from revoking a token at sign-out, requests go through _send;
 * _authCall and _invoke first take a token from _bearer, which may renew the session. A new
 * session passes through _adopt, which stores it, announces it and plans its renewal. Coroutines
 * that use members after a wait hold a QPointer to the client and test it, since the client may be
 * destroyed meanwhile; m_generation tells them whether the session changed during the wait.
 */
#include "backend_client.h"

#include "shell/account/http_exchange.h"
#include "shell/account/pkce.h"
#include "base/latch.h"
#include "services/log_categories.h"
#include "base/timeout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace quendral {

namespace {

// Coroutine calls take these rather than string literals: GCC 12 cannot keep an array
// temporary in a coroutine frame.
QByteArray verbPost() { return QByteArrayLiteral("POST"); }
QByteArray verbPut() { return QByteArrayLiteral("PUT"); }

// Sign-in and renewal post to the same /auth/v1/token path; this query tells them apart, as in
// ?grant_type=password against ?grant_type=refresh_token.
QUrlQuery grant(const char *type)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), QString::fromLatin1(type));
    return query;
}

// Returned by reference so that initializeInstance can assign the pointer and resetInstance can
// clear it. It stays null until an initialisation has succeeded.
std::shared_ptr<BackendClient> &processClient()
{
    static std::shared_ptr<BackendClient> client;
    return client;
}

// A key that is missing or holds anything but a string gives an empty text, so callers test for
// empty instead of for presence.
QString jsonText(const QJsonObject &json, const char *key) { return json.value(QLatin1String(key)).toString(); }

// A refusal in any of the shapes the auth service has used: {"code","error_code","msg"},
// {"error","error_description"} or {"message"}.
AuthFailure failureFrom(const HttpReply &reply)
{
    const QJsonObject json = QJsonDocument::fromJson(reply.body).object();
    QString message;
    // The first non-empty text wins, and "error" comes last because it can hold a short code
    // beside a readable description: {"error":"invalid_grant","error_description":"Wrong
    // password"} gives "Wrong password". A body that is not a JSON object leaves every lookup
    // empty, and the fallbacks below supply the message.
    for (const char *key : {"msg", "message", "error_description", "error"}) {
        message = jsonText(json, key);
        if (!message.isEmpty())
            break;
    }
    if (message.isEmpty())
        message = reply.reasonPhrase;
    // The reason phrase can be empty too, as HTTP/2 does not transmit one.
    if (message.isEmpty())
        message = QString::fromLatin1("Request failed with status %1").arg(reply.status);
    return AuthFailure(message, QString::number(reply.status), jsonText(json, "error_code"));
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A renewal refused for these reasons may succeed later; any other refusal ends the session.
bool isTransientRefusal(const AuthFailure &failure)
{
    // The status travels as text inside AuthFailure, so it is turned back into a number. A 503 or
    // 429 makes _runRefresh try again later, while a 400 makes it drop the session.
    const int status = failure.status().toInt();
    return status == 408 || status == 429 || status >= 500;
}

// Decodes a function's reply by its content type. Throws std::runtime_error for a success
// whose JSON does not parse; a failure's unreadable body is kept as text.
QVariant decodeFunctionBody(const HttpReply &reply)
{
    if (reply.contentType == "application/json") {
        if (reply.body.trimmed().isEmpty())
            return QString();
        // Wrapping admits a top-level scalar, which QJsonDocument alone refuses.
        QJsonParseError error{};
        // A body of 5 becomes [5] and gives the value 5. A body of 1,2 becomes [1,2], which parses
        // but is still rejected because the array must hold exactly one element.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + reply.body + "]", &error);
        if (error.error == QJsonParseError::NoError && doc.array().size() == 1)
            return QVariant::fromValue(doc.array().at(0));
        if (isSuccess(reply.status))
            throw std::runtime_error("The backend function's reply is not valid JSON");
        return QString::fromUtf8(reply.body);
    }
    if (reply.contentType == "application/octet-stream")
        return reply.body;
    return QString::fromUtf8(reply.body);
}

// Owns its manager and request, so it can finish after the client is gone; the delay is only
// referenced and has to outlive it. signOut drops the returned task, so failures are caught here,
// where nobody else would receive them.
QCoro::Task<> revoke(std::shared_ptr<QNetworkAccessManager> manager, QNetworkRequest request,
                     std::chrono::milliseconds limit, Delay &delay)
{
    try {
        const HttpReply reply = co_await exchange(std::move(manager), std::move(request), verbPost(), QByteArray(), limit, delay);
        qCDebug(lcAccount).noquote() << "BackendClient: sign-out revoked with status" << reply.status;
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "BackendClient: sign-out revoke failed (ignored):" << e.what();
    }
}

} // namespace

// Delay and clock stay null here; the constructor replaces them with the system ones.
BackendClient::Options BackendClient::Options::fromBuild()
{
    Options options;
    options.settings = BuildSettings::fromBuild();
    options.store = std::make_shared<KeychainSessionStore>();
    return options;
}

// Fills in whatever the options left null, which lets the other methods dereference store, delay
// and clock without checks.
BackendClient::BackendClient(Options options)
    : m_options(std::move(options)), m_manager(std::make_shared<QNetworkAccessManager>())
{
    if (!m_options.store)
        m_options.store = std::make_shared<MemorySessionStore>();
    if (!m_options.delay)
        m_options.delay = &Delay::system();
    if (!m_options.clock)
        m_options.clock = &Clock::system();
}

BackendClient::~BackendClient() = default;

QCoro::Task<std::shared_ptr<BackendClient>> BackendClient::initializeInstance(Options options)
{
    if (processClient())
        throw std::logic_error("The backend client is already initialised");
    // Until initialize has returned, this local pointer is the only owner, so an exception
    // destroys the client and leaves processClient null for another attempt.
    auto client = std::make_shared<BackendClient>(std::move(options));
    co_await client->initialize();
    processClient() = client;
    co_return client;
}

std::shared_ptr<BackendClient> BackendClient::instance()
{
    if (!processClient())
        throw std::logic_error("The backend client has not been initialised");
    return processClient();
}

// Drops only the process's reference; anyone else holding the shared pointer keeps the client
// alive. Afterwards initializeInstance can run again.
void BackendClient::resetInstance() { processClient().reset(); }

QCoro::Task<> BackendClient::initialize()
{
    checkBackendSettings(m_options.settings);
    QPointer<BackendClient> self(this);
    // The local copy keeps the store alive for the whole read, even if the client is destroyed
    // while it waits.
    auto store = m_options.store;
    const auto read = co_await withTimeout(store->read(), m_options.timeLimit, *m_options.delay);
    if (!self)
        throw std::runtime_error("The backend client was closed during its initialisation");

    // An empty optional means the time limit ran out. Neither this nor a failed read stops the
    // start; the client goes on without a session.
    if (!read) {
        qCWarning(lcAccount).noquote() << "BackendClient: the keyring did not answer in time; signed out for this run";
    } else if (read->status == SessionStore::ReadStatus::Failed) {
        qCWarning(lcAccount).noquote() << "BackendClient: the keyring could not be read; signed out for this run:"
                                       << read->error;
    } else if (read->status == SessionStore::ReadStatus::Found) {
        // Damaged data parses to an empty object, which leaves verifier and session unset. The
        // verifier is taken first, so it survives even when the session stored beside it cannot be
        // read.
        const QJsonObject stored = QJsonDocument::fromJson(read->data).object();
        m_codeVerifier = jsonText(stored, "code_verifier");
        if (stored.value(QLatin1String("session")).isObject()) {
            try {
                m_session = Session::fromJson(stored.value(QLatin1String("session")).toObject(), _nowSecs());
            } catch (const std::exception &) {
                qCWarning(lcAccount).noquote() << "BackendClient: the stored session is unreadable; signed out";
            }
        }
    }
    qCDebug(lcAccount).noquote() << "BackendClient: initialised, session" << (m_session ? "restored" : "none");
    // Queued before any renewal starts, so listeners see InitialSession ahead of the
    // TokenRefreshed or SignedOut that an expired session may lead to.
    _emit(AuthEventKind::InitialSession);
    if (m_session)
        _scheduleRefreshForSession();
}

int BackendClient::onAuthStateChange(QObject *context, std::function<void(const AuthEvent &)> listener)
{
    const int id = m_nextListenerId++;
    // The replay captures copies of the listener and the event, so neither the move into
    // m_listeners below nor a later change of m_latest affects it. Before the first _emit there is
    // nothing to replay.
    if (m_latest) {
        QMetaObject::invokeMethod(
            context, [listener, event = *m_latest] { listener(event); }, Qt::QueuedConnection);
    }
    m_listeners.push_back({id, context, std::move(listener)});
    return id;
}

void BackendClient::removeAuthListener(int id)
{
    std::erase_if(m_listeners, [id](const Listener &l) { return l.id == id; });
}

void BackendClient::_emit(AuthEventKind kind)
{
    // The event is a snapshot of m_session, so callers must change the session before they emit.
    m_latest = AuthEvent{kind, m_session};
    qCDebug(lcAccount).noquote() << "BackendClient: event" << authEventKindName(kind);
    // Destroyed contexts go first, so the loop has no null pointer to pass to invokeMethod. As the
    // calls are queued, no listener runs inside the loop and alters m_listeners during the
    // iteration.
    std::erase_if(m_listeners, [](const Listener &l) { return l.context.isNull(); });
    for (const Listener &l : m_listeners) {
        QMetaObject::invokeMethod(
            l.context.data(), [fn = l.fn, event = *m_latest] { fn(event); }, Qt::QueuedConnection);
    }
}

qint64 BackendClient::_nowSecs() const { return m_options.clock->now().toSecsSinceEpoch(); }

QCoro::Task<HttpReply> BackendClient::_send(QByteArray verb, QString path, QUrlQuery query,
                                            std::optional<QJsonObject> body, QString bearer)
{
    QUrl url(m_options.settings.supabaseUrl);
    QString base = url.path();
    // Trailing slashes are cut so that joining does not double them: a base path of /api/ with
    // /auth/v1/token gives /api/auth/v1/token, and a bare / becomes empty.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_options.settings.supabaseAnonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QByteArray payload;
    // Without a body neither a content type nor a payload is set; an empty object is a different
    // case and goes out as {}.
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    co_return co_await exchange(m_manager, std::move(request), std::move(verb), std::move(payload),
                                m_options.timeLimit, *m_options.delay);
}

QCoro::Task<QString> BackendClient::_bearer()
{
    QPointer<BackendClient> self(this);
    // Renew first only when the token would lapse in transit; the timer renews well before.
    const bool expiring = m_session && m_session->expiresAt - _nowSecs() <= 10;
    // A token with 10 seconds left counts as expiring, one with 11 does not. A renewal under way
    // is joined even while the old token is still good, so the request uses its outcome. If the
    // renewal fails, the old token is used; if it is refused, the session is gone and the anon key
    // takes its place.
    if (m_refreshRun || expiring) {
        co_await refreshSession();
        if (!self)
            throw std::runtime_error("The backend client was closed");
    }
    // A named copy: GCC 12 moves from the operands of a conditional in co_return.
    QString token = m_session ? m_session->accessToken : m_options.settings.supabaseAnonKey;
    co_return token;
}

QCoro::Task<QJsonObject> BackendClient::_authCall(QByteArray verb, QString path, QUrlQuery query, QJsonObject body)
{
    QPointer<BackendClient> self(this);
    const QString bearer = co_await _bearer();
    if (!self)
        throw std::runtime_error("The backend client was closed");
    const HttpReply reply = co_await _send(verb, path, query, body, bearer);
    if (!isSuccess(reply.status)) {
        AuthFailure failure = failureFrom(reply);
        qCDebug(lcAccount).noquote() << "BackendClient:" << path << "refused with status" << reply.status
                                     << failure.code();
        throw failure;
    }
    // The resend and recovery calls ignore the reply's content, so an empty success body is
    // accepted as an empty object.
    if (reply.body.trimmed().isEmpty())
        co_return QJsonObject();
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    if (!doc.isObject())
        throw std::runtime_error("The backend's reply is not a JSON object");
    co_return doc.object();
}

// Replaces the previous verifier in memory only, so the caller has to persist it. The request
// carries just the challenge derived from it.
QString BackendClient::_newChallenge()
{
    m_codeVerifier = generateCodeVerifier();
    return codeChallengeFor(m_codeVerifier);
}

QCoro::Task<> BackendClient::_adopt(Session session, AuthEventKind kind)
{
    // Raising the counter makes a renewal begun for the previous session discard its result. The
    // session is replaced before the keyring write, so requests made during the write already use
    // the new token.
    ++m_generation;
    m_session = std::move(session);
    const quint64 generation = m_generation;
    QPointer<BackendClient> self(this);
    co_await _persist();
    // Another sign-in, a renewal or a sign-out during the write has raised the counter again;
    // announcing this session would then report one that is no longer current.
    if (!self || m_generation != generation)
        co_return;
    _emit(kind);
    _scheduleRefreshForSession();
}

// Session and verifier share one store entry, so each write must include both or the other would
// be lost. Members are read before the wait and not after it, so the client may go away meanwhile.
QCoro::Task<> BackendClient::_persist()
{
    QJsonObject entry;
    if (m_session)
        entry.insert(QLatin1String("session"), m_session->toJson());
    if (!m_codeVerifier.isEmpty())
        entry.insert(QLatin1String("code_verifier"), m_codeVerifier);
    auto store = m_options.store;
    const auto limit = m_options.timeLimit;
    Delay &delay = *m_options.delay;

    std::optional<bool> done;
    // With nothing left to keep, as after signOut, the entry is removed instead of being written
    // empty.
    if (entry.isEmpty())
        done = co_await withTimeout(store->remove(), limit, delay);
    else
        done = co_await withTimeout(store->write(QJsonDocument(entry).toJson(QJsonDocument::Compact)), limit, delay);
    // Empty means the time limit passed, false that the store reported failure. Neither throws, so
    // signing in works without a keyring.
    if (!done || !*done)
        qCWarning(lcAccount).noquote() << "BackendClient: the keyring is not available; the session is kept in memory only";
}

QCoro::Task<SignUpResult> BackendClient::signUp(QString email, QString password)
{
    QPointer<BackendClient> self(this);
    QUrlQuery query;
    // QUrlQuery expects values in percent-encoded form, so encoding first keeps characters such as
    // & and + part of the redirect address.
    if (!m_options.settings.confirmRedirectUrl.isEmpty())
        query.addQueryItem(QString::fromLatin1("redirect_to"),
                           QString::fromLatin1(QUrl::toPercentEncoding(m_options.settings.confirmRedirectUrl)));
    const QJsonObject body{{QLatin1String("email"), email},
                           {QLatin1String("password"), password},
                           {QLatin1String("code_challenge"), _newChallenge()},
                           {QLatin1String("code_challenge_method"), QLatin1String("s256")}};
    const QJsonObject json = co_await _authCall(verbPost(), QString::fromLatin1("/auth/v1/signup"), query, body);
    if (!self)
        throw std::runtime_error("The backend client was closed");
    SignUpResult result;
    if (json.contains(QLatin1String("access_token"))) {
        Session session = Session::fromJson(json, _nowSecs());
        result.user = session.user;
        // Copied into the result before the session is moved into _adopt.
        result.session = session;
        co_await _adopt(std::move(session), AuthEventKind::SignedIn);
        co_return result;
    }
    // Awaiting confirmation: the reply is the bare user.
    if (jsonText(json, "id").isEmpty())
        throw std::runtime_error("The backend's sign-up reply holds neither a session nor a user");
    // No session is adopted here, but the new verifier still has to reach the keyring; a session
    // already held is written along with it.
    result.user = json;
    co_await _persist();
    co_return result;
}

QCoro::Task<Session> BackendClient::signInWithPassword(QString email, QString password)
{
    QPointer<BackendClient> self(this);
    // Braced lists stay out of co_await expressions: GCC 12 cannot keep their arrays in the frame.
    const QJsonObject body{{QLatin1String("email"), email}, {QLatin1String("password"), password}};
    const QJsonObject json = co_await _authCall(verbPost(), QString::fromLatin1("/auth/v1/token"), grant("password"), body);
    if (!self)
        throw std::runtime_error("The backend client was closed");
    // Throws on missing fields before _adopt runs, so an unusable reply leaves an earlier session
    // in place.
    Session session = Session::fromJson(json, _nowSecs());
    co_await _adopt(session, AuthEventKind::SignedIn);
    co_return session;
}

QCoro::Task<> BackendClient::resendSignUpConfirmation(QString email)
{
    const QJsonObject body{{QLatin1String("type"), QLatin1String("signup")}, {QLatin1String("email"), email}};
    co_await _authCall(verbPost(), QString::fromLatin1("/auth/v1/resend"), QUrlQuery(), body);
}

QCoro::Task<> BackendClient::sendPasswordRecovery(QString email)
{
    QPointer<BackendClient> self(this);
    const QJsonObject body{{QLatin1String("email"), email},
                           {QLatin1String("code_challenge"), _newChallenge()},
                           {QLatin1String("code_challenge_method"), QLatin1String("s256")}};
    // A refusal throws here, so the new verifier is written to the keyring only once the backend
    // has accepted the request.
    co_await _authCall(verbPost(), QString::fromLatin1("/auth/v1/recover"), QUrlQuery(), body);
    if (self)
        co_await self->_persist();
}

QCoro::Task<Session> BackendClient::verifyRecoveryCode(QString email, QString code)
{
    QPointer<BackendClient> self(this);
    const QJsonObject body{
        {QLatin1String("type"), QLatin1String("recovery")}, {QLatin1String("email"), email}, {QLatin1String("token"), code}};
    const QJsonObject json = co_await _authCall(verbPost(), QString::fromLatin1("/auth/v1/verify"), QUrlQuery(), body);
    if (!self)
        throw std::runtime_error("The backend client was closed");
    Session session = Session::fromJson(json, _nowSecs());
    // The code yields a full session, which updatePassword then needs; the separate kind lets
    // listeners tell a recovery from an ordinary sign-in.
    co_await _adopt(session, AuthEventKind::PasswordRecovery);
    co_return session;
}

QCoro::Task<QJsonObject> BackendClient::updatePassword(QString password)
{
    QPointer<BackendClient> self(this);
    const QString bearer = co_await _bearer();
    if (!self)
        throw std::runtime_error("The backend client was closed");
    // Checked after _bearer because a refused renewal inside it drops the session, and the bearer
    // would then be the anon key.
    if (!m_session)
        throw AuthFailure(QString::fromLatin1("Auth session missing!"), QString(), QString());
    // Taken after _bearer too, since a renewal there raises the counter.
    const quint64 generation = m_generation;
    const QJsonObject body{{QLatin1String("password"), password}};
    const HttpReply reply = co_await _send(verbPut(), QString::fromLatin1("/auth/v1/user"), QUrlQuery(), body, bearer);
    if (!isSuccess(reply.status)) {
        AuthFailure failure = failureFrom(reply);
        qCDebug(lcAccount).noquote() << "BackendClient: /auth/v1/user refused with status" << reply.status << failure.code();
        throw failure;
    }
    const QJsonObject user = QJsonDocument::fromJson(reply.body).object();
    if (jsonText(user, "id").isEmpty())
        throw std::runtime_error("The backend's reply to the password update holds no user");
    // The record belongs to the session that sent the request, so it is left alone if that session
    // was replaced or dropped meanwhile. The caller gets the user either way.
    if (self && m_generation == generation && m_session) {
        m_session->user = user;
        co_await _persist();
        if (self && m_generation == generation)
            _emit(AuthEventKind::UserUpdated);
    }
    co_return user;
}

QCoro::Task<> BackendClient::refreshSession()
{
    // The local copy of the latch keeps it alive for this waiter after _runRefresh has cleared the
    // member.
    if (auto running = m_refreshRun) {
        co_await running->wait();
        co_return;
    }
    if (!m_session)
        co_return;
    auto run = std::make_shared<Latch>();
    // Set before the first wait, so a second caller finds the latch and joins instead of sending
    // the same refresh token twice.
    m_refreshRun = run;
    co_await _runRefresh(run);
}

QCoro::Task<> BackendClient::_runRefresh(std::shared_ptr<Latch> run)
{
    QPointer<BackendClient> self(this);
    const quint64 generation = m_generation;
    enum class Outcome { Renewed, Refused, Failed } outcome = Outcome::Failed;
    std::optional<Session> renewed;
    try {
        const QJsonObject body{{QLatin1String("refresh_token"), m_session->refreshToken}};
        // Calls _send directly with the anon key. Going through _authCall would reach _bearer,
        // which waits for m_refreshRun, and the renewal would wait for itself.
        const HttpReply reply = co_await _send(verbPost(), QString::fromLatin1("/auth/v1/token"), grant("refresh_token"),
                                               body, m_options.settings.supabaseAnonKey);
        // The latch is opened even when the client is gone, or callers waiting in refreshSession
        // would hang.
        if (!self) {
            run->open();
            co_return;
        }
        if (isSuccess(reply.status)) {
            renewed = Session::fromJson(QJsonDocument::fromJson(reply.body).object(), _nowSecs());
            outcome = Outcome::Renewed;
        } else {
            const AuthFailure failure = failureFrom(reply);
            outcome = isTransientRefusal(failure) ? Outcome::Failed : Outcome::Refused;
            qCDebug(lcAccount).noquote() << "BackendClient: renewal refused with status" << reply.status << failure.code();
        }
    } catch (const std::exception &e) {
        qCDebug(lcAccount).noquote() << "BackendClient: renewal failed, session kept:" << e.what();
    }

    // A changed counter means the user signed in or out during the request, so the result, good or
    // bad, no longer concerns the current session.
    if (self && m_generation == generation && m_session) {
        switch (outcome) {
        case Outcome::Renewed:
            ++m_generation;
            m_session = std::move(renewed);
            co_await _persist();
            // The step above accounts for exactly one increase. With a start value of 4 the
            // counter is now 5; a sign-out during the write makes it 6, and the event and timer
            // are skipped.
            if (self && m_generation == generation + 1) {
                _emit(AuthEventKind::TokenRefreshed);
                _scheduleRefreshForSession();
            }
            break;
        case Outcome::Refused:
            ++m_generation;
            m_session.reset();
            // Cancels the pending timer, as no session is left to renew.
            m_refreshTimer.reset();
            co_await _persist();
            if (self && m_generation == generation + 1)
                _emit(AuthEventKind::SignedOut);
            break;
        case Outcome::Failed:
            _scheduleRefresh(m_options.retryAfter);
            break;
        }
    }
    // Cleared before the latch opens, so a resumed waiter that asks for a token again does not
    // join a finished run.
    if (self && self->m_refreshRun == run)
        self->m_refreshRun.reset();
    run->open();
}

void BackendClient::_scheduleRefresh(std::chrono::milliseconds after)
{
    // Replacing the context cancels the timer set before.
    m_refreshTimer = std::make_unique<QObject>();
    // The callback captures this, so the client must own the context object: it is destroyed with
    // the client, and the pending callback goes with it.
    m_options.delay->schedule(after, m_refreshTimer.get(), [this] {
        [[maybe_unused]] auto renewal = refreshSession();
    });
}

void BackendClient::_scheduleRefreshForSession()
{
    if (!m_session)
        return;
    const qint64 left = m_session->expiresAt - _nowSecs();
    if (left <= 0) {
        m_refreshTimer.reset();
        // The dropped task does not cancel the renewal, as a QCoro coroutine runs on without its
        // task object.
        [[maybe_unused]] auto renewal = refreshSession();
        return;
    }
    // A lifetime shorter than the margin is renewed at its half, so renewals never run back to back.
    const qint64 margin = qint64(m_options.refreshMargin.count());
    // With the default margin of 60 seconds, 3600 seconds left give a renewal after 3540, and 100
    // seconds left give one after 50.
    const qint64 due = left > 2 * margin ? left - margin : left / 2;
    _scheduleRefresh(std::chrono::milliseconds(due * 1000));
}

QCoro::Task<> BackendClient::signOut()
{
    QPointer<BackendClient> self(this);
    // The token is copied before the session is dropped, because the revoke request below still
    // needs it.
    const std::optional<QString> captured =
        m_session ? std::optional<QString>(m_session->accessToken) : std::nullopt;
    // Makes a renewal still under way discard its reply, which would otherwise bring the session
    // back.
    ++m_generation;
    m_session.reset();
    m_codeVerifier.clear();
    m_refreshTimer.reset();
    co_await _persist();
    if (!self)
        co_return;
    _emit(AuthEventKind::SignedOut);
    if (captured) {
        QUrl url(m_options.settings.supabaseUrl);
        QString base = url.path();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        url.setPath(base + QString::fromLatin1("/auth/v1/logout"));
        QNetworkRequest request(url);
        request.setRawHeader("apikey", m_options.settings.supabaseAnonKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + captured->toUtf8());
        // Started only after the local state is cleared and the event queued, so a slow or
        // unreachable backend does not delay the sign-out.
        [[maybe_unused]] auto revoking = revoke(m_manager, std::move(request), m_options.timeLimit, *m_options.delay);
    }
}

QCoro::Task<FunctionResponse> BackendClient::invokeFunction(QString name, QJsonObject body)
{
    return _invoke(std::move(name), std::move(body));
}

QCoro::Task<FunctionResponse> BackendClient::invokeFunctionWithoutBody(QString name)
{
    return _invoke(std::move(name), std::nullopt);
}

QCoro::Task<FunctionResponse> BackendClient::_invoke(QString name, std::optional<QJsonObject> body)
{
    // The name becomes part of the URL path, so anything outside these characters, such as a
    // slash, a question mark or a dot, is refused before a request is made.
    static const QRegularExpression functionName(QString::fromLatin1("^[A-Za-z0-9_-]+$"));
    if (!functionName.match(name).hasMatch())
        throw std::invalid_argument("Not a backend function name");
    QPointer<BackendClient> self(this);
    const QString bearer = co_await _bearer();
    if (!self)
        throw std::runtime_error("The backend client was closed");
    const HttpReply reply = co_await _send(verbPost(), QString::fromLatin1("/functions/v1/") + name, QUrlQuery(), std::move(body), bearer);
    // Decoded before the status is checked, so that FunctionException can carry the body of a
    // failure.
    QVariant data = decodeFunctionBody(reply);
    if (!isSuccess(reply.status)) {
        qCDebug(lcAccount).noquote() << "BackendClient: function" << name << "answered status" << reply.status;
        throw FunctionException(reply.status, std::move(data), reply.reasonPhrase);
    }
    co_return FunctionResponse{reply.status, std::move(data)};
}

} // namespace quendral
