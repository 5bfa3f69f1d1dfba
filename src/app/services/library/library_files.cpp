/*
 * Does the library's blocking disk work: replacing whole files, writing in place with a flush,
 * hashing contents and locking between processes. writeReplacing leaves the old target in place
 * until the commit, while writeSynced truncates at once and relies on fsync; a rename needs
 * syncFolder on its folder as well. A FileLock owns one descriptor, and its lock ends when that
 * descriptor is closed.
 */
#include "library_files.h"

#include "base/checked_save.h"
#include "services/library/library_file_system.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendral::libraryfiles {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

constexpr auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void openPrivate(QSaveFile &out)
{
    if (!out.open(QIODevice::WriteOnly))
        throw LibraryException(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()));
    // QSaveFile passes the permissions of an existing target on to its temporary, so the mode is
    // set here, before the first byte is written.
    if (!out.setPermissions(privateFile)) {
        out.cancelWriting();
        throw LibraryException(QStringLiteral("Cannot make %1 private: %2").arg(out.fileName(), out.errorString()));
    }
}

// A reason from a checked step becomes the library's error.
void check(const QSaveFile &out, const QString &reason)
{
    if (!reason.isEmpty())
        throw LibraryException(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), reason));
}

} // namespace

void writeReplacing(const QString &target, const QByteArray &bytes)
{
    // A throw before the commit destroys out uncommitted, which drops the temporary and leaves the
    // target alone.
    QSaveFile out(target);
    openPrivate(out);
    check(out, checkedsave::write(out, bytes));
    check(out, checkedsave::commit(out));
}

void copyReplacing(const QString &source, const QString &target)
{
    if (const QString failure = checkedsave::copyFile(source, target, checkedsave::Access::ownerOnly); !failure.isEmpty())
        throw LibraryException(failure);
}

QString contentSha256(const QStringList &paths)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw LibraryException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        // Without lengths, files "ab" and "c" would hash like "a" and "bc"; with them the streams
        // are 2ab1c and 1a2bc. A single file gets its length too, so the result differs from a
        // plain SHA-256 of that file.
        const qint64 size = file.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
            throw LibraryException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    return QString::fromLatin1(hash.result().toHex());
}

void writeSynced(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the last part of the path is a link; the mode counts
    // only for a new file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw LibraryException(QStringLiteral("Cannot write %1: %2").arg(path, systemError()));
    const auto fail = [&] {
        // Read before close, which may overwrite errno.
        const QString error = systemError();
        ::close(fd);
        throw LibraryException(QStringLiteral("Cannot write %1: %2").arg(path, error));
    };
    // An existing file keeps its mode through O_TRUNC.
    if (::fchmod(fd, 0600) != 0)
        fail();
    // write may take fewer bytes than offered: of 10000 it may take 4096, and the next round
    // offers the remaining 5904. An interrupted call is repeated; a result of zero fails, so the
    // loop cannot spin.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail();
        done += n;
    }
    if (::fsync(fd) != 0)
        fail();
    // close can still report a write error. It does not go through fail, which would close the
    // descriptor a second time.
    if (::close(fd) != 0)
        throw LibraryException(QStringLiteral("Cannot write %1: %2").arg(path, systemError()));
}

void syncFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw LibraryException(QStringLiteral("Cannot open %1: %2").arg(path, systemError()));
    const bool ok = ::fsync(fd) == 0;
    const QString error = ok ? QString() : systemError();
    ::close(fd);
    if (!ok)
        throw LibraryException(QStringLiteral("Cannot flush %1: %2").arg(path, error));
}

bool createPrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // mkdir tests and creates in one step, so of two processes racing for one name just one gets
    // true.
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw LibraryException(QStringLiteral("Cannot create %1: %2").arg(path, systemError()));
}

bool existsOrLink(const QString &path)
{
    // exists() follows links and is false for a dangling one, hence the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isRealFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

namespace {

int openLockFile(const QString &path, int flags)
{
    // The mode matters only with O_CREAT, which acquire passes; isHeld passes 0, so asking about a
    // lock creates no file.
    return ::open(QFile::encodeName(path).constData(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace

FileLock FileLock::acquire(const QString &path, int timeoutMs)
{
    const int fd = openLockFile(path, O_CREAT);
    if (fd < 0)
        throw LibraryException(QStringLiteral("Cannot open the lock %1: %2").arg(path, systemError()));
    // Polling without blocking lets the wait end on time. A timeout of 0 gives one try; 25 ms
    // gives tries at about 0, 10, 20 and 30 ms, the last of which throws if it fails.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The lock belongs to this opening of the file, so a second acquire in the same process
        // has to wait too.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileLock(fd, path);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const QString error = systemError();
            ::close(fd);
            throw LibraryException(QStringLiteral("Cannot lock %1: %2").arg(path, error));
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            throw LibraryException(QStringLiteral("The library is busy in another process (%1 stays locked).").arg(path));
        }
        QThread::msleep(10);
    }
}

bool FileLock::isHeld(const QString &path)
{
    const int fd = openLockFile(path, 0);
    if (fd < 0)
        return false;
    // When the lock is free this takes it for a moment, and the close lets it go. Errors other
    // than EWOULDBLOCK read as not held.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The source is left with -1, so its destructor does not close a descriptor that now belongs to
// this object.
FileLock::FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    // Moving onto itself would otherwise close the lock it is meant to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileLock::removeAndRelease()
{
    // A default, moved-from or already released lock has nothing to delete, so a second call does
    // nothing.
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(std::exchange(m_fd, -1));
}

} // namespace quendral::libraryfiles
