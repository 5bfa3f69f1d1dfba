/*
 * Hands the dashboard its callbacks and the count of redacted library entries; the count is taken
 * once, at creation, so it is a snapshot of the library at that moment.
 */
#include "scanner_placeholder.h"

#include "main_dashboard.h"
#include "quendral_app.h"

#include "services/library/library_document.h"
#include "services/library/library_service.h"

#include <algorithm>

namespace quendral {

int shieldedDocumentCount()
{
    const auto documents = LibraryService::instance().documents();
    return int(std::count_if(documents.begin(), documents.end(), [](const LibraryService::Entry &entry) {
        // A null entry is not counted.
        return entry && entry->status != DocumentStatus::notRedacted;
    }));
}

QWidget *createScannerPlaceholder()
{
    MainDashboardCallbacks callbacks;
    callbacks.onSignIn = &QuendralApp::openSettings;
    callbacks.onOpenSettings = &QuendralApp::openSettings;
    return createMainDashboard(std::move(callbacks), nullptr, shieldedDocumentCount());
}

} // namespace quendral
