#pragma once

#include "shell/account/auth_types.h"
#include "shell/account/build_settings.h"
#include "shell/account/session_store.h"
#include "services/backend_functions.h"
#include "base/clock.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quendral {

class Latch;
struct HttpReply;

// The client of the hosted backend (Supabase auth and functions over its REST API): keeps the
// session in the keyring, renews it before it expires and reports sign-in events. Used on the
// UI thread only. Every request carries "apikey: <anon key>" and "Authorization: Bearer
// <access token, or the anon key while nobody is signed in>", and waits at most the time limit.
class BackendClient final : public QObject, public BackendFunctions {
    Q_OBJECT
public:
    struct Options {
        BuildSettings settings;
        std::shared_ptr<SessionStore> store;
        Delay *delay = nullptr;
        Clock *clock = nullptr;
        std::chrono::milliseconds timeLimit{30000};
        // Renew this long before the access token expires.
        std::chrono::seconds refreshMargin{60};
        // After a renewal that failed for want of a connection or a server.
        std::chrono::milliseconds retryAfter{30000};

        // The build's settings, the keyring, the real clock and timers.
        static Options fromBuild();
    };

    explicit BackendClient(Options options);
    ~BackendClient() override;

    // Creates the one client of the process and initialises it; throws what initialize throws
    // and leaves no client behind then.
    static QCoro::Task<std::shared_ptr<BackendClient>> initializeInstance(Options options);
    // The process's client; throws std::logic_error when none was created.
    static std::shared_ptr<BackendClient> instance();
    // Forgets the process's client (tests).
    static void resetInstance();

    // Checks the settings (throws std::runtime_error when they are unusable), takes up the
    // stored session and reports the initial-session event. An expired stored session is then
    // renewed in the background.
    QCoro::Task<> initialize();

    std::optional<Session> currentSession() const { return m_session; }
    // The proof-key verifier of the last sign-up or recovery request, kept with the session.
    QString codeVerifier() const { return m_codeVerifier; }
    std::optional<AuthEvent> latestEvent() const { return m_latest; }

    // Calls `listener` with every sign-in event on the context's thread, starting with the
    // latest one; all deliveries are queued, so they arrive in order. Ends when the context is
    // destroyed or on removeAuthListener.
    int onAuthStateChange(QObject *context, std::function<void(const AuthEvent &)> listener);
    void removeAuthListener(int id);

    // Refusals throw AuthFailure; other failures std::runtime_error.
    QCoro::Task<SignUpResult> signUp(QString email, QString password);
    QCoro::Task<Session> signInWithPassword(QString email, QString password);
    QCoro::Task<> resendSignUpConfirmation(QString email);
    QCoro::Task<> sendPasswordRecovery(QString email);
    QCoro::Task<Session> verifyRecoveryCode(QString email, QString code);
    QCoro::Task<QJsonObject> updatePassword(QString password);

    // Renews the session now, or joins the renewal under way. Never throws; a refused renewal
    // signs out, a failed connection keeps the session and tries again later.
    QCoro::Task<> refreshSession();

    // Never fails: forgets the session here and in the keyring, reports signed out, then asks
    // the backend to revoke the old token without waiting for it.
    QCoro::Task<> signOut();

    QCoro::Task<FunctionResponse> invokeFunction(QString name, QJsonObject body) override;
    // A POST without a body.
    QCoro::Task<FunctionResponse> invokeFunctionWithoutBody(QString name);

private:
    struct Listener {
        int id;
        QPointer<QObject> context;
        std::function<void(const AuthEvent &)> fn;
    };

    QCoro::Task<HttpReply> _send(QByteArray verb, QString path, QUrlQuery query, std::optional<QJsonObject> body,
                                 QString bearer);
    QCoro::Task<QJsonObject> _authCall(QByteArray verb, QString path, QUrlQuery query, QJsonObject body);
    QCoro::Task<QString> _bearer();
    QCoro::Task<FunctionResponse> _invoke(QString name, std::optional<QJsonObject> body);
    QCoro::Task<> _adopt(Session session, AuthEventKind kind);
    QCoro::Task<> _persist();
    QCoro::Task<> _runRefresh(std::shared_ptr<Latch> run);
    void _emit(AuthEventKind kind);
    void _scheduleRefresh(std::chrono::milliseconds after);
    void _scheduleRefreshForSession();
    QString _newChallenge();
    qint64 _nowSecs() const;

    Options m_options;
    std::shared_ptr<QNetworkAccessManager> m_manager;
    std::optional<Session> m_session;
    QString m_codeVerifier;
    // Changes whenever the session is replaced or dropped, so a late renewal cannot bring back
    // a session the user has left.
    quint64 m_generation = 0;
    std::shared_ptr<Latch> m_refreshRun;
    std::unique_ptr<QObject> m_refreshTimer;
    std::optional<AuthEvent> m_latest;
    std::vector<Listener> m_listeners;
    int m_nextListenerId = 1;
};

} // namespace quendral
