#include "settings_account_state.h"

#include "shell/account/account_deletion_service.h"
#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

#include <QPointer>

namespace quendral {

SettingsAccountState::SettingsAccountState(std::function<void()> onSignedOut, AccountDeletionService *deletion,
                                           QObject *parent)
    : QObject(parent), m_onSignedOut(std::move(onSignedOut)),
      m_deletion(deletion ? deletion : &AccountDeletionService::instance())
{
}

bool SettingsAccountState::signedIn() const
{
    const auto client = SupabaseGuard::client();
    return client && client->currentSession();
}

QString SettingsAccountState::accountTitle() const
{
    const auto client = SupabaseGuard::client();
    const auto session = client ? client->currentSession() : std::nullopt;
    const QString email = session ? session->email() : QString();
    return email.isEmpty() ? QStringLiteral("Signed in") : email;
}

QString SettingsAccountState::deletionDialogBody()
{
    return QStringLiteral("This permanently deletes your account and all of its data, including the scan history in "
                          "your Library on this device. This cannot be undone.");
}

QCoro::Task<> SettingsAccountState::signOut()
{
    // The page is already closed here, so nothing below depends on this state staying alive.
    std::function<void()> onSignedOut = m_onSignedOut;
    if (auto client = SupabaseGuard::client())
        co_await client->signOut();
    if (onSignedOut)
        onSignedOut();
}

QCoro::Task<SettingsAccountState::DeletionOutcome> SettingsAccountState::deleteAccount()
{
    QPointer<SettingsAccountState> self(this);
    const AccountDeletionService::Result result = co_await m_deletion->deleteAccount();
    if (!result.success)
        co_return DeletionOutcome{false, self ? result.message : QString()};
    // The account is gone at the backend: its session is dropped even when the page is not
    // shown any more, so nobody stays signed in to a deleted account.
    std::function<void()> onSignedOut = self ? m_onSignedOut : std::function<void()>();
    if (auto client = SupabaseGuard::client())
        co_await client->signOut();
    if (self && onSignedOut)
        onSignedOut();
    co_return DeletionOutcome{true, self ? result.libraryWarning : QString()};
}

} // namespace quendral
