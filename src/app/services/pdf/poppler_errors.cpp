#include "services/pdf/poppler_errors.h"

#include <QString>
#include <QVariant>

#include <poppler-qt6.h>

#include <Error.h>
#include <GlobalParams.h>

#include <mutex>

namespace quendral {

namespace {

thread_local PopplerErrorCount *t_counting = nullptr;

// The message is not logged: it may quote bytes of the document.
void onPopplerError(const QString &, const QVariant &)
{
    PopplerErrorCount::noteError();
}

void onPopplerCoreError(ErrorCategory, Goffset, const char *)
{
    PopplerErrorCount::noteError();
}

} // namespace

void PopplerErrorCount::noteError()
{
    if (t_counting)
        ++t_counting->m_count;
}

PopplerErrorCount::PopplerErrorCount()
{
    // Poppler keeps one error function for the process; ours replaces its printing to stderr.
    static std::once_flag installed;
    std::call_once(installed, [] { Poppler::setDebugErrorFunction(&onPopplerError, QVariant()); });
    t_counting = this;
}

void keepPopplerGlobals()
{
    // Never released: renders may still run while static objects are destroyed at exit.
    static const GlobalParamsIniter *const kept = new GlobalParamsIniter(&onPopplerCoreError);
    (void)kept;
}

PopplerErrorCount::~PopplerErrorCount()
{
    if (t_counting == this)
        t_counting = nullptr;
}

} // namespace quendral
