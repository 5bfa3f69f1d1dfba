/*
 * Deletes the account on the backend and then empties the local library. The order matters: the
 * library is touched only after the backend has answered 200, so a refused deletion loses no local
 * data. Once the account is gone the result stays a success, and trouble with the library is told
 * in libraryWarning alone. The clearing step has to be installed beforehand, or it is skipped with
 * a log entry.
 */
#include "account_deletion_service.h"

#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"
#include "services/log_categories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace quendral {

namespace {

// The error entry may be any JSON value: a string is shown without quotes, an object or array as
// compact JSON, and a number such as 42 as "42".
QString entryText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// 1 gives "1 file could not be deleted.", 3 gives "3 files could not be deleted."
QString filesNotDeleted(int n)
{
    return QString::number(n) + QString::fromLatin1(" file") + (n == 1 ? QString() : QString::fromLatin1("s"))
        + QString::fromLatin1(" could not be deleted.");
}

} // namespace

AccountDeletionService &AccountDeletionService::instance()
{
    static AccountDeletionService service;
    return service;
}

AccountDeletionService::AccountDeletionService(ClientSource clients) : m_clients(std::move(clients))
{
    // An empty source, the default argument, is replaced so that deleteAccount() can call it
    // without a check.
    if (!m_clients)
        m_clients = [] { return SupabaseGuard::client(); };
}

QCoro::Task<AccountDeletionService::Result> AccountDeletionService::deleteAccount()
{
    // This local shared pointer keeps the client alive while the coroutine is suspended.
    std::shared_ptr<BackendClient> client = m_clients();
    if (!client)
        co_return Result{QString::fromLatin1("Not connected to server."), false, {}};
    // The service is process-wide; the clearing step is copied so nothing of it is read later.
    ClearLibrary clearLibrary = m_clearLibrary;

    FunctionResponse response;
    try {
        response = co_await client->invokeFunctionWithoutBody(QString::fromLatin1("delete-account"));
    } catch (const std::exception &e) {
        // The exception's text goes to the log only; the user gets the general message below.
        qCDebug(lcAccount).noquote() << "AccountDeletionService: " + QString::fromUtf8(e.what());
        co_return Result{QString::fromLatin1("An error occurred. Please try again."), false, {}};
    }
    if (response.status != 200) {
        // A reply that is not JSON leaves the body null and so ends in the general "Deletion
        // failed."
        const bool json = response.data.metaType() == QMetaType::fromType<QJsonValue>();
        const QJsonValue body = json ? response.data.value<QJsonValue>() : QJsonValue();
        if (body.isObject() && body.toObject().contains(QLatin1String("error")))
            co_return Result{entryText(body.toObject().value(QLatin1String("error"))), false, {}};
        co_return Result{QString::fromLatin1("Deletion failed."), false, {}};
    }

    // The account no longer exists from here on, so no later step may turn success back to false.
    Result result{QString(), true, {}};
    if (!clearLibrary) {
        qCWarning(lcAccount).noquote() << "AccountDeletionService: no library to clear";
        co_return result;
    }
    try {
        const int failed = co_await clearLibrary();
        if (failed > 0)
            result.libraryWarning = filesNotDeleted(failed);
    } catch (const std::exception &e) {
        // Caught here so that a failed clearing is not reported as a failed deletion.
        qCWarning(lcAccount).noquote() << "AccountDeletionService: clearing the library failed: " + QString::fromUtf8(e.what());
        result.libraryWarning = QString::fromLatin1("The library could not be cleared.");
    }
    co_return result;
}

} // namespace quendral
