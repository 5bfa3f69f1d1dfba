#pragma once

#include <QString>
#include <QStringList>

namespace quendral {

// What the sweep does to the disk; tests put failures in.
class SweepFileSystem {
public:
    virtual ~SweepFileSystem() = default;
    virtual bool exists(const QString &path) = 0;
    // Throws std::runtime_error when the file is there and cannot be deleted.
    virtual void remove(const QString &path) = 0;
    // The names of the plain files directly inside the folder; throws when it cannot be listed.
    virtual QStringList fileNames(const QString &folder) = 0;

    static SweepFileSystem &real();
};

// The shared temporary folders searched for the fixed diagnostic and span file names: the
// system's, $TEMP and $TMPDIR when set, then /tmp.
QStringList sharedTempFolders();

// Deletes what earlier runs may have left behind. First every file directly inside the private
// temporary folder whose name begins with "quendral_" (case-sensitive; subfolders untouched):
// everything the program writes there carries that prefix, and some of it (imported copies,
// composed export pages) is the user's unredacted document, so one file that cannot be deleted
// does not keep the others. Then the fixed diagnostic and span file names in the shared
// folders, where the first error ends the sweep silently. An empty private folder (none
// available) skips the first part.
void sweepLeftovers(const QString &tempFolder, const QStringList &sharedFolders = sharedTempFolders(),
                    SweepFileSystem &fileSystem = SweepFileSystem::real());

// Marks the private folder as used by this process for as long as it runs (a shared lock on
// ".in_use.lock" inside it) and says whether no other running instance uses it. Two libraries
// of one user (another HOME) can share the runtime folder; the later start must not sweep the
// live pages and imported copies of the earlier one, so only a process alone in the folder
// sweeps it. True too when the folder offers no lock: nothing else could be told apart then.
bool claimTempFolder(const QString &folder);

} // namespace quendral
