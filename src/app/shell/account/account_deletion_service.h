#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace quendral {

class BackendClient;

// Asks the backend to delete the signed-in user's account ("delete-account"). The account's
// data includes the scan history, which lives only in this device's library, so once the
// backend has deleted the account the library is emptied too. Signing out is the caller's
// step. A refused or failed deletion touches nothing.
class AccountDeletionService {
public:
    struct Result {
        QString message; // empty on success
        bool success = false;
        // After a deletion: "<n> file(s) could not be deleted." when clearing the library
        // left folders behind, else empty.
        QString libraryWarning;
    };

    // Empties the library; gives the number of entry folders that could not be deleted.
    using ClearLibrary = std::function<QCoro::Task<int>()>;
    using ClientSource = std::function<std::shared_ptr<BackendClient>()>;

    // The process's service, created at first use; it takes the client from SupabaseGuard.
    static AccountDeletionService &instance();

    explicit AccountDeletionService(ClientSource clients = {});

    // Start-up installs the library's deleteAllDocuments here.
    void setClearLibrary(ClearLibrary clear) { m_clearLibrary = std::move(clear); }

    QCoro::Task<Result> deleteAccount();

private:
    ClientSource m_clients;
    ClearLibrary m_clearLibrary;
};

} // namespace quendral
