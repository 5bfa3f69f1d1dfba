#pragma once

#include "fake_delay.h"
#include "file_bytes.h"

#include "services/library/library_file_system.h"
#include "services/library/library_service.h"

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace quendral::test {

// Fails the steps a test switches on; otherwise the real file system.
class FailingFileSystem : public LibraryFileSystem {
public:
    bool failList = false;
    bool failRename = false;
    // Folder names whose deletion fails.
    QSet<QString> failRemove;

    QList<Item> list(const QString &folder) override;
    void rename(const QString &from, const QString &to) override;
    void removeAll(const QString &path) override;
};

// A library under a temporary folder standing for the application-support folder, with its
// own clock, random source and file-system seam.
class LibraryFixture {
public:
    LibraryFixture();

    QString appSupport() const { return m_dir.path(); }
    QString root() const { return m_dir.filePath(QStringLiteral("library")); }
    QString scans() const { return root() + QStringLiteral("/scans"); }
    QString indexPath() const { return root() + QStringLiteral("/index.json"); }
    QString entryFile(const QString &id, const QString &name) const;

    // A new service over the same folders, as at the next start.
    std::unique_ptr<LibraryService> makeService();
    // makeService() then init().
    std::unique_ptr<LibraryService> start();

    // The random source hands these out first, then counts up from 0x100.
    std::deque<quint32> randomValues;
    FakeClock clock;
    FailingFileSystem fileSystem;

    QByteArray readIndex() const;
    void writeIndex(const QByteArray &bytes) const;
    // A folder in scans holding the given files (name -> bytes).
    void makeEntryFolder(const QString &id, const QList<std::pair<QString, QByteArray>> &files) const;
    QString writeFile(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
    quint32 m_counter = 0x100;
};

// A PDF of the given page sizes in points, written with libharu.
QByteArray pdfOfPages(const QList<QSizeF> &pages);
QByteArray letterPdf(int pages = 1);
QByteArray a4Pdf();

void writeAll(const QString &path, const QByteArray &bytes);
// JPEG or PNG bytes of a solid image of the given size.
QByteArray encodedImage(const QSize &size, const char *format, QColor colour = QColor(40, 90, 200));
// A JPEG that carries EXIF orientation 6 (turn 90 degrees clockwise to view).
QByteArray jpegWithExifOrientation(const QSize &storedSize);

} // namespace quendral::test
