/*
 * Keeps one provider and calls it anew for each request; without a provider the answer is nullptr.
 */
#include "backend_functions.h"

namespace quendral {

namespace {
BackendProvider &provider()
{
    static BackendProvider instance;
    return instance;
}
} // namespace

void setBackendProvider(BackendProvider p) { provider() = std::move(p); }

std::shared_ptr<BackendFunctions> backendFunctions()
{
    const BackendProvider &p = provider();
    return p ? p() : nullptr;
}

} // namespace quendral
