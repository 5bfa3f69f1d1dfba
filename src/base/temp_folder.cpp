/*
 * Makes temporary files in a folder private to the user and turns to a second folder on disk when
 * the first is short of room. writeFile chooses the folder, tryWrite fills the file, and
 * openExclusive creates it, for createFile as well. Both folder getters run checkPrivateFolder on
 * each call, so a folder that changed since its last use is noticed before a new file goes in.
 * openExclusive records created paths in one mutex-guarded list for the process, which
 * removeCreatedFiles works through. At the end refuseNewFiles has to come before
 * removeCreatedFiles, or a file made in between would stay.
 */
#include "temp_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quendral {

namespace {

Q_LOGGING_CATEGORY(lcTemp, "quendral.temp")

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Room the folder keeps for everything else that lives in it (a tmpfs of the session).
qint64 headroom(const struct statvfs &st)
{
    // Widened to 64 bits before multiplying; f_blocks counts units of f_frsize.
    const qint64 total = qint64(st.f_blocks) * qint64(st.f_frsize);
    // A sixteenth of the file system, capped at 16 MiB: 64 MiB in total keeps 4 MiB free, while
    // anything from 256 MiB upwards keeps 16 MiB.
    return std::min<qint64>(16 << 20, total / 16);
}

// Creates path (not its parents) with mode 0700 when missing; throws unless it is then a real
// folder of ours that nobody else may enter.
void checkPrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is let through here and judged by the checks below. The umask can only
    // take bits away from 0700, so a folder made here passes the mode test.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw TempFolderError(QStringLiteral("Cannot create the temporary folder %1: %2").arg(path, errnoText()));

    struct stat st {};
    // lstat rather than stat: stat would follow a link and describe its target, and the link test
    // could never match.
    if (::lstat(native.constData(), &st) != 0)
        throw TempFolderError(QStringLiteral("Cannot read the temporary folder %1: %2").arg(path, errnoText()));
    if (S_ISLNK(st.st_mode))
        throw TempFolderError(QStringLiteral("The temporary folder %1 is a link, not a folder.").arg(path));
    if (!S_ISDIR(st.st_mode))
        throw TempFolderError(QStringLiteral("The temporary folder %1 is not a folder.").arg(path));
    if (st.st_uid != ::geteuid())
        throw TempFolderError(QStringLiteral("The temporary folder %1 belongs to another user.").arg(path));
    // Any group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        throw TempFolderError(QStringLiteral("The temporary folder %1 is open to other users.").arg(path));
}

// A full device and a used-up quota are treated alike, since a folder on another file system may
// still have room.
bool isFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Every file created in this process, from any thread. Never destroyed: a worker may still be
// writing a page while the program's statics go.
struct CreatedFiles {
    QMutex mutex;
    QStringList paths;
    bool refused = false;
};

CreatedFiles &createdFiles()
{
    static CreatedFiles *files = new CreatedFiles;
    return *files;
}

} // namespace

TempFolder &TempFolder::instance()
{
    // The paths are worked out once, on the first call; a later change of the environment has no
    // effect on this instance.
    static TempFolder folder(defaultPath(), defaultDiskPath());
    return folder;
}

QString TempFolder::defaultPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable naming a folder that does not exist counts as unset. Nothing is created in this
    // branch; path() does that on use.
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("quendral"));
    const QString shared = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("quendral-%1").arg(::getuid()));
    try {
        checkPrivateFolder(shared);
        return shared;
    } catch (const TempFolderError &error) {
        // A name anyone can take first under /tmp must not stop intake.
        static const QString fresh = [&] {
            // mkdtemp replaces the X characters in this buffer and creates the folder with mode
            // 0700. As the initialiser of a static it runs once, so later calls get the same
            // folder.
            QByteArray name = QFile::encodeName(shared + QStringLiteral("-XXXXXX"));
            if (!::mkdtemp(name.data()))
                return QString();
            qCWarning(lcTemp).noquote() << "TempFolder:" << error.message() << "Using a fresh private folder.";
            return QFile::decodeName(name);
        }();
        // If no fresh folder could be made, the refused path is returned, and path() then throws
        // the reason to whoever needs a file.
        return fresh.isEmpty() ? shared : fresh;
    }
}

QString TempFolder::defaultDiskPath()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("quendral/pages"));
}

int TempFolder::removeCreatedFiles()
{
    CreatedFiles &created = createdFiles();
    // Held over the whole loop, so openExclusive in another thread waits until the list has been
    // worked through.
    const QMutexLocker lock(&created.mutex);
    int removed = 0;
    for (const QString &path : std::as_const(created.paths)) {
        // Gone already (deleted by its owner, or a failed write): nothing to do.
        if (::unlink(QFile::encodeName(path).constData()) == 0)
            ++removed;
        else if (errno != ENOENT)
            qCWarning(lcTemp).noquote() << "TempFolder: a temporary file could not be deleted:" << errnoText();
    }
    created.paths.clear();
    return removed;
}

void TempFolder::refuseNewFiles()
{
    CreatedFiles &created = createdFiles();
    const QMutexLocker lock(&created.mutex);
    created.refused = true;
}

TempFolder::TempFolder(QString path, QString diskPath) : m_path(std::move(path)), m_diskPath(std::move(diskPath)) {}

QString TempFolder::path() const
{
    checkPrivateFolder(m_path);
    return m_path;
}

QString TempFolder::diskPath() const
{
    if (m_diskPath.isEmpty())
        return {};
    // Its parents are the user's own cache folders.
    QDir().mkpath(QFileInfo(m_diskPath).path());
    // mkpath stopped at the parent so that the last folder is created here, with mode 0700 instead
    // of the default permissions.
    checkPrivateFolder(m_diskPath);
    return m_diskPath;
}

// Returns an open descriptor that the caller must close. Only a name clash leads to another
// attempt.
int TempFolder::openExclusive(const QString &folder, const QString &prefix, const QString &suffix,
                              QString *createdPath)
{
    const QDir dir(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Milliseconds, then 64 random bits as 16 zero-padded hex digits: a random value of 255
        // gives 00000000000000ff.
        const QString unique = QStringLiteral("%1_%2")
                                   .arg(QDateTime::currentMSecsSinceEpoch())
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QString candidate = dir.filePath(prefix + unique + suffix);
        CreatedFiles &created = createdFiles();
        // Held from the check to the record: a file is either refused or deleted at the end.
        const QMutexLocker lock(&created.mutex);
        if (created.refused)
            throw TempFolderError(QStringLiteral("The program is ending: no temporary file is made any more."));
        // O_EXCL makes the test for an existing name and the creation one step, so two processes
        // cannot both get the same file. O_CLOEXEC keeps the descriptor out of programs started by
        // exec.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *createdPath = candidate;
            created.paths.append(candidate);
            return fd;
        }
        if (errno != EEXIST)
            throw TempFolderError(QStringLiteral("Cannot create a temporary file: %1").arg(errnoText()));
    }
    throw TempFolderError(QStringLiteral("Cannot find a free temporary file name."));
}

QString TempFolder::createFile(const QString &prefix, const QString &suffix) const
{
    QString created;
    ::close(openExclusive(path(), prefix, suffix, &created));
    return created;
}

bool TempFolder::tryWrite(const QString &folder, const QString &prefix, const QString &suffix,
                          const QByteArray &contents, QString *createdPath)
{
    QString created;
    const int fd = openExclusive(folder, prefix, suffix, &created);
    // Expects the descriptor to be closed already. The error comes as an argument because removing
    // the file may overwrite errno.
    const auto fail = [&](int error) {
        QFile::remove(created);
        if (isFull(error))
            return false;
        throw TempFolderError(QStringLiteral("Cannot write a temporary file: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(error))));
    };
    qsizetype written = 0;
    // write may take only part: if 4 of 10 bytes went out, the next round starts at byte 4 and
    // asks for 6. Empty contents skip the loop and leave an empty file.
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is saved before close can change it. A write of zero bytes counts as a full
            // disk, otherwise the loop could spin forever.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(error);
        }
        written += n;
    }
    // Some file systems report a failed write only on close, so the file counts as written only
    // after this succeeds.
    if (::close(fd) != 0)
        return fail(errno);
    *createdPath = created;
    return true;
}

QString TempFolder::writeFile(const QString &prefix, const QString &suffix, const QByteArray &contents,
                              int filesToCome) const
{
    // Outside the try on purpose: a refused main folder ends the call, while a refused disk folder
    // only takes away the alternative.
    const QString folder = path();
    QString disk;
    QString diskRefused;
    try {
        disk = diskPath();
    } catch (const TempFolderError &error) {
        diskRefused = error.message();
        qCWarning(lcTemp).noquote() << "TempFolder: no disk folder:" << diskRefused;
    }
    bool roomy = true;
    struct statvfs st {};
    // Room is measured only when there is somewhere else to go. If statvfs fails, roomy stays true
    // and the write itself decides.
    if (!disk.isEmpty() && ::statvfs(QFile::encodeName(folder).constData(), &st) == 0) {
        const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
        // With 100 MiB free and 16 MiB of headroom, 84 MiB count: ten files of 5 MiB fit, twenty
        // do not and this one goes to disk. A filesToCome below 1 counts as 1.
        roomy = free - headroom(st) >= qint64(contents.size()) * std::max(filesToCome, 1);
    }
    QString created;
    // The measurement can be outdated by the time of the write, so a full folder here still falls
    // through to the disk folder.
    if (roomy && tryWrite(folder, prefix, suffix, contents, &created))
        return created;
    if (!disk.isEmpty() && tryWrite(disk, prefix, suffix, contents, &created))
        return created;
    // The folder is full because the disk folder beside it was refused: that is what to mend.
    if (!diskRefused.isEmpty())
        throw TempFolderError(diskRefused);
    throw TempFolderError(QStringLiteral("Cannot write a temporary file: %1").arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

} // namespace quendral
