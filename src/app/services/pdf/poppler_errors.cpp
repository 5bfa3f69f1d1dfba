#include "services/pdf/poppler_errors.h"

#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <poppler-qt6.h>

#include <mutex>

namespace quendral {

namespace {

thread_local PopplerErrorCount *t_counting = nullptr;

// Poppler's warnings ("Error (1234): Warning: name token is longer than ...") tell of what it
// read whole all the same; its errors, of what it could not. The message is not logged: it
// may quote bytes of the document.
void onPopplerError(const QString &message, const QVariant &)
{
    static const QRegularExpression warning(QStringLiteral("^[^:]*: Warning:|^Warning:"));
    if (!warning.match(message).hasMatch())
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
