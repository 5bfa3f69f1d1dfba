#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace quendral {

// A backend function's answer: the body decoded by its content type (a JSON value as
// QJsonValue inside the QVariant for "application/json", QByteArray for
// "application/octet-stream", QString otherwise) and the HTTP status.
struct FunctionResponse {
    int status = 0;
    QVariant data;
};

// A backend function answered with a status outside 200–299.
class FunctionException : public std::runtime_error {
public:
    FunctionException(int status, QVariant body, QString reasonPhrase)
        : std::runtime_error(QStringLiteral("Function failed with status %1 %2").arg(status).arg(reasonPhrase).toStdString()),
          m_status(status), m_body(std::move(body)), m_reasonPhrase(std::move(reasonPhrase))
    {
    }
    int status() const { return m_status; }
    const QVariant &body() const { return m_body; }
    const QString &reasonPhrase() const { return m_reasonPhrase; }

private:
    int m_status;
    QVariant m_body;
    QString m_reasonPhrase;
};

// What the services need of the hosted backend: invoking a named function with the current
// sign-in's credentials. The account layer implements it; transport failures throw
// std::runtime_error with a readable message.
class BackendFunctions {
public:
    virtual ~BackendFunctions() = default;
    virtual QCoro::Task<FunctionResponse> invokeFunction(QString name, QJsonObject body) = 0;
};

// How the services reach the backend: the account layer installs a provider at start-up (the
// backend guard). The provider gives nothing while the backend is not ready or has failed.
using BackendProvider = std::function<std::shared_ptr<BackendFunctions>()>;
void setBackendProvider(BackendProvider provider);
// The backend client for one use (take it anew for every attempt), or nullptr.
std::shared_ptr<BackendFunctions> backendFunctions();

} // namespace quendral
