#include "test_main.h"
#include "tst_account_deletion.h"
#include "tst_account_keyring.h"
#include "tst_account_states.h"
#include "tst_backend_client.h"
#include "tst_supabase_guard.h"

// keyring_session.sh sets QUENDRAL_KEYRING_MODE and runs the keyring cases in their own bus;
// everything else runs without one.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("QUENDRAL_KEYRING_MODE");
    if (mode == "unlocked")
        return runTests<KeyringTest>(argc, argv);
    if (mode == "nobus" || mode == "locked")
        return runTests<NoKeyringTest>(argc, argv);
    return runTests<BackendClientTest, SupabaseGuardTest, AccountDeletionTest, AccountStatesTest>(argc, argv);
}
