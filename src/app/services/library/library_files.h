#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quendral {

// Blocking file steps of the library, safe to run in a worker. Every file they write is
// private (0600) and replaces its target only once complete, so a failed copy leaves the
// earlier file as it was. Each throws LibraryException.
namespace libraryfiles {

void writeReplacing(const QString &target, const QByteArray &bytes);
void copyReplacing(const QString &source, const QString &target);
// Writes bytes to path in place (created or truncated, never through a link), then flushes
// them to the disk.
void writeSynced(const QString &path, const QByteArray &bytes);
// Flushes a folder's entries (a rename in it) to the disk.
void syncFolder(const QString &path);
// Creates a private folder; false when it already exists.
bool createPrivateFolder(const QString &path);
// The SHA-256 of the files' bytes, in order, as 64 lower-case hex digits; each file's length
// goes before its bytes, so two lists of files never give one stream.
QString contentSha256(const QStringList &paths);
// A file or a link (possibly dangling) is at path.
bool existsOrLink(const QString &path);
// A regular file, not a link to one.
bool isRealFile(const QString &path);

// An exclusive flock on a file, held for as long as the value lives. The kernel drops it when
// its process ends, so no lock outlives a crash.
class FileLock {
public:
    // Waits until the lock is free, at most timeoutMs; throws LibraryException. The file is
    // made when missing.
    static FileLock acquire(const QString &path, int timeoutMs);
    // Whether a live process holds the lock on path (false when there is no such file).
    static bool isHeld(const QString &path);

    FileLock() = default;
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    // Deletes the file while still holding it, then lets go.
    void removeAndRelease();

private:
    explicit FileLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    QString m_path;
};

} // namespace libraryfiles

} // namespace quendral
