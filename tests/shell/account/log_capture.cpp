/*
 * Captures what the category quendral.account logs, debug lines included, while a LogCapture
 * lives. Both hooks are static functions, so they reach the instance through the file-level
 * pointer. The destructor puts the earlier handler and filter back.
 */
#include "log_capture.h"

namespace quendral::test {

namespace {
LogCapture *active = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
} // namespace

// A filter rather than filter rules: QT_LOGGING_RULES from the environment outranks those.
void LogCapture::filter(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (active && qstrcmp(category->categoryName(), "quendral.account") == 0)
        category->setEnabled(QtDebugMsg, true);
}

LogCapture::LogCapture()
{
    // Set before installFilter, which runs the filter over the categories already registered.
    active = this;
    previousFilter = QLoggingCategory::installFilter(&LogCapture::filter);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
    QLoggingCategory::installFilter(previousFilter);
    previousFilter = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (active && context.category && QByteArray(context.category) == "quendral.account")
        active->lines << message;
}

} // namespace quendral::test
