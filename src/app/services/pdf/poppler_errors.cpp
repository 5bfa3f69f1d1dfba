#include "services/pdf/poppler_errors.h"

#include <QString>
#include <QVariant>

#include <poppler-qt6.h>

#include <mutex>

namespace quendral {

namespace {

thread_local PopplerErrorCount *t_counting = nullptr;

// The message is not logged: it may quote bytes of the document.
void onPopplerError(const QString &, const QVariant &)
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

PopplerErrorCount::~PopplerErrorCount()
{
    if (t_counting == this)
        t_counting = nullptr;
}

} // namespace quendral
