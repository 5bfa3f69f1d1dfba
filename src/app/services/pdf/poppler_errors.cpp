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

// Poppler reports one harmless oddity as an error whose text calls it a warning: a name longer
// than the PDF limit, which it reads whole all the same. It costs a page none of its drawing, so
// a sound page that has one is not doubted.
bool isPopplerWarning(QStringView text)
{
    return text.startsWith(QLatin1String("Warning:"));
}

// The message is not logged: it may quote bytes of the document.
void onPopplerError(const QString &message, const QVariant &)
{
    // The Qt binding puts "Error: " or "Error (offset): " before Poppler's own text.
    const qsizetype start = message.indexOf(QLatin1String(": "));
    if (!isPopplerWarning(start < 0 ? QStringView(message) : QStringView(message).mid(start + 2)))
        PopplerErrorCount::noteError();
}

void onPopplerCoreError(ErrorCategory, Goffset, const char *message)
{
    if (!isPopplerWarning(QString::fromLatin1(message)))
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
