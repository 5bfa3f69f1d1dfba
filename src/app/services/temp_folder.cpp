/*
 * Creates uniquely named files in a folder private to the user. createFile() and writeFile() both
 * go through openExclusive(), which asks path() first, so the folder is created if needed and
 * checked again before each file. Failures are thrown as TempFolderError; a file handed out
 * successfully is left for the caller to delete.
 */
#include "temp_folder.h"

#include "log_categories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendral {

namespace {

// Reads the errno of the last failed call, so it must run before another system call can replace
// it.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

TempFolder &TempFolder::instance()
{
    static TempFolder folder(defaultPath());
    return folder;
}

QString TempFolder::defaultPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("quendral"));
    // The fallback folder is shared between users, so the name carries the user id: 1000 gives
    // "quendral-1000".
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("quendral-%1").arg(::getuid()));
}

TempFolder::TempFolder(QString path) : m_path(std::move(path)) {}

QString TempFolder::path() const
{
    const QByteArray native = QFile::encodeName(m_path);
    // A folder that already exists is fine here; the checks below decide whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw TempFolderError(QStringLiteral("Cannot create the temporary folder %1: %2").arg(m_path, errnoText()));

    struct stat st {};
    // lstat() does not follow a symbolic link, so a link in the folder's place fails the directory
    // test below.
    if (::lstat(native.constData(), &st) != 0)
        throw TempFolderError(QStringLiteral("Cannot read the temporary folder %1: %2").arg(m_path, errnoText()));
    if (!S_ISDIR(st.st_mode))
        throw TempFolderError(QStringLiteral("The temporary folder %1 is not a folder.").arg(m_path));
    if (st.st_uid != ::geteuid())
        throw TempFolderError(QStringLiteral("The temporary folder %1 belongs to another user.").arg(m_path));
    // The mask keeps the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // refused.
    if ((st.st_mode & 077) != 0)
        throw TempFolderError(QStringLiteral("The temporary folder %1 is open to other users.").arg(m_path));
    return m_path;
}

// The caller owns the returned descriptor and must close it.
int TempFolder::openExclusive(const QString &prefix, const QString &suffix, QString *createdPath) const
{
    const QDir dir(path());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Milliseconds, then 64 random bits as 16 zero-padded hex digits: 255 would become
        // "00000000000000ff".
        const QString unique = QStringLiteral("%1_%2")
                                   .arg(QDateTime::currentMSecsSinceEpoch())
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QString candidate = dir.filePath(prefix + unique + suffix);
        // O_EXCL makes the call fail on a name already taken, so an existing file is never opened
        // or overwritten.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *createdPath = candidate;
            return fd;
        }
        // Only a taken name is worth another try; other errors end the loop at once.
        if (errno != EEXIST)
            throw TempFolderError(QStringLiteral("Cannot create a temporary file: %1").arg(errnoText()));
    }
    throw TempFolderError(QStringLiteral("Cannot find a free temporary file name."));
}

QString TempFolder::createFile(const QString &prefix, const QString &suffix) const
{
    QString created;
    ::close(openExclusive(prefix, suffix, &created));
    return created;
}

QString TempFolder::writeFile(const QString &prefix, const QString &suffix, const QByteArray &contents) const
{
    QString created;
    const int fd = openExclusive(prefix, suffix, &created);
    qsizetype written = 0;
    while (written < contents.size()) {
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round
        // offers the remaining 5904.
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Kept before close() and remove(), which may change errno.
            const QString reason = errnoText();
            ::close(fd);
            QFile::remove(created);
            throw TempFolderError(QStringLiteral("Cannot write a temporary file: %1").arg(reason));
        }
        written += n;
    }
    // Some write errors show up only on closing, so the file counts as complete only once this
    // succeeds.
    if (::close(fd) != 0) {
        const QString reason = errnoText();
        QFile::remove(created);
        throw TempFolderError(QStringLiteral("Cannot write a temporary file: %1").arg(reason));
    }
    return created;
}

} // namespace quendral
