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

// Deletes what earlier runs may have left in the private temporary folder: the two span files
// and the diagnostic file, then every "quendral_page_*.jpg" and "quendral_review_*.png" directly
// inside it (case-sensitive).
// The first error ends the sweep silently. An empty folder (none available) sweeps nothing.
void sweepLeftovers(const QString &tempFolder, SweepFileSystem &fileSystem = SweepFileSystem::real());

} // namespace quendral
