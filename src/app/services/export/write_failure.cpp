#include "write_failure.h"

#include <QDir>
#include <QtGlobal>

#include <cerrno>
#include <initializer_list>

namespace quendral {

namespace {

// Qt's file devices report a failed system call with the system's text for its errno, so the
// same texts, taken here in the same locale, tell the causes apart.
bool namesOneOf(const QString &failure, std::initializer_list<int> codes)
{
    for (int code : codes) {
        if (failure.contains(qt_error_string(code)))
            return true;
    }
    return false;
}

} // namespace

QString folderWriteProblem(const QString &failure, const QString &folder)
{
    QString name = QDir(folder).dirName();
    if (name.isEmpty() || name == QLatin1String("."))
        name = QDir::toNativeSeparators(folder);
    if (namesOneOf(failure, {ENOSPC, EDQUOT}))
        return QStringLiteral("There is not enough space in %1.").arg(name);
    if (namesOneOf(failure, {EROFS, EACCES, EPERM}))
        return QStringLiteral("%1 cannot be written to.").arg(name);
    return {};
}

} // namespace quendral
