#include "leftover_sweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quendral {

namespace {

class RealSweepFileSystem final : public SweepFileSystem {
public:
    bool exists(const QString &path) override { return QFileInfo(path).isFile(); }
    void remove(const QString &path) override
    {
        QFile file(path);
        if (!file.remove())
            throw std::runtime_error(file.errorString().toStdString());
    }
    QStringList fileNames(const QString &folder) override
    {
        QDir dir(folder);
        if (!dir.exists() || !dir.isReadable())
            throw std::runtime_error("folder cannot be listed");
        return dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace

SweepFileSystem &SweepFileSystem::real()
{
    static RealSweepFileSystem fileSystem;
    return fileSystem;
}

QStringList sharedTempFolders()
{
    QStringList folders{QDir::tempPath()};
    for (const char *variable : {"TEMP", "TMPDIR"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            folders.append(value);
    }
    folders.append(QStringLiteral("/tmp"));
    return folders;
}

void sweepLeftovers(const QString &tempFolder, const QStringList &sharedFolders, SweepFileSystem &fileSystem)
{
    if (!tempFolder.isEmpty()) {
        const QDir dir(tempFolder);
        try {
            for (const QString &name : fileSystem.fileNames(tempFolder)) {
                if (!name.startsWith(QLatin1String("quendral_")))
                    continue;
                try {
                    fileSystem.remove(dir.filePath(name));
                } catch (const std::exception &) {
                    // This one goes at a later start; the rest go now.
                }
            }
        } catch (const std::exception &) {
            // A folder that cannot be listed is swept at a later start.
        }
    }
    try {
        for (const QString &folder : sharedFolders) {
            const QString path = QDir(folder).filePath(QStringLiteral("quendral_diag_p3_ssn.txt"));
            if (fileSystem.exists(path))
                fileSystem.remove(path);
        }
        for (const QString &folder : sharedFolders) {
            for (const char *name : {"quendral_spans.json", "quendral_span_tally.json"}) {
                const QString path = QDir(folder).filePath(QString::fromLatin1(name));
                if (fileSystem.exists(path))
                    fileSystem.remove(path);
            }
        }
    } catch (const std::exception &) {
        // A leftover that cannot go now goes at a later start.
    }
}

bool claimTempFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".in_use.lock")));
    // Held open until the process ends: the lock dies with its owner.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Alone: sweep, then stay visible to later starts.
        ::flock(fd, LOCK_SH);
        return true;
    }
    // Another instance holds it; wait out a sweep that may be under way, then share.
    ::flock(fd, LOCK_SH);
    return false;
}

} // namespace quendral
