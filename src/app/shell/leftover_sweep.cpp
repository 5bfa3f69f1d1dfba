#include "leftover_sweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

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

void sweepLeftovers(const QString &tempFolder, SweepFileSystem &fileSystem)
{
    if (tempFolder.isEmpty())
        return;
    const QDir dir(tempFolder);
    try {
        for (const char *name : {"quendral_diag_p3_ssn.txt", "quendral_spans.json", "quendral_span_tally.json"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            if (fileSystem.exists(path))
                fileSystem.remove(path);
        }
        for (const QString &name : fileSystem.fileNames(tempFolder)) {
            const bool pageImage = name.startsWith(QLatin1String("quendral_page_")) && name.endsWith(QLatin1String(".jpg"));
            // A review that was cut short (a crash during its OCR) leaves its composed page.
            const bool reviewPage =
                name.startsWith(QLatin1String("quendral_review_")) && name.endsWith(QLatin1String(".png"));
            if (pageImage || reviewPage)
                fileSystem.remove(dir.filePath(name));
        }
    } catch (const std::exception &) {
        // A leftover that cannot go now goes at a later start.
    }
}

} // namespace quendral
