/*
 * Gives the library tests a throw-away library on disk and the bytes to fill it with. The fixture
 * owns the temporary folder, the random numbers and the file system handed to its services, so a
 * second service starts on what the first one left behind. FailingFileSystem refuses chosen
 * operations before the real one runs, which leaves the disk untouched. A helper that cannot write
 * its file ends the program through qFatal instead of failing one test.
 */
#include "library_fixture.h"

#include "await.h"
#include "fixture_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTest>

namespace quendral::test {

QList<LibraryFileSystem::Item> FailingFileSystem::list(const QString &folder)
{
    if (failList)
        throw LibraryException(QStringLiteral("listing refused by the test"));
    return LibraryFileSystem::list(folder);
}

void FailingFileSystem::rename(const QString &from, const QString &to)
{
    if (failRename)
        throw LibraryException(QStringLiteral("rename refused by the test"));
    LibraryFileSystem::rename(from, to);
}

void FailingFileSystem::removeAll(const QString &path)
{
    // Only the last part of the path is compared, so a name blocks deletion wherever that folder
    // lies.
    if (failRemove.contains(QFileInfo(path).fileName()))
        throw LibraryException(QStringLiteral("delete refused by the test"));
    LibraryFileSystem::removeAll(path);
}

LibraryFixture::LibraryFixture()
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
}

QString LibraryFixture::entryFile(const QString &id, const QString &name) const
{
    return scans() + QLatin1Char('/') + id + QLatin1Char('/') + name;
}

std::unique_ptr<LibraryService> LibraryFixture::makeService()
{
    // The lambda keeps a pointer to the fixture, which therefore has to outlive the service. The
    // counter belongs to the fixture too and goes on across services, so a restart does not begin
    // again at the first value.
    auto random = [this]() -> quint32 {
        if (!randomValues.empty()) {
            const quint32 value = randomValues.front();
            randomValues.pop_front();
            return value;
        }
        return m_counter++;
    };
    return std::make_unique<LibraryService>(root(), clock, random, fileSystem);
}

std::unique_ptr<LibraryService> LibraryFixture::start()
{
    auto service = makeService();
    await(service->init());
    return service;
}

QByteArray LibraryFixture::readIndex() const { return readAll(indexPath()); }

void LibraryFixture::writeIndex(const QByteArray &bytes) const
{
    // An index may be planted before a service has created the folder, and writeAll does not
    // create folders.
    QDir().mkpath(root());
    writeAll(indexPath(), bytes);
}

void LibraryFixture::makeEntryFolder(const QString &id, const QList<std::pair<QString, QByteArray>> &files) const
{
    const QString folder = scans() + QLatin1Char('/') + id;
    if (!QDir().mkpath(folder))
        qFatal("cannot make an entry folder");
    for (const auto &[name, bytes] : files)
        writeAll(folder + QLatin1Char('/') + name, bytes);
}

QString LibraryFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_dir.filePath(name);
    writeAll(path, bytes);
    return path;
}

QByteArray pdfOfPages(const QList<QSizeF> &pages)
{
    QList<FixturePage> fixture;
    for (const QSizeF &size : pages)
        fixture.append(FixturePage{size.width(), size.height(), 0, {}, QRectF(10, 10, 50, 50)});
    return makeFixturePdf(fixture);
}

QByteArray letterPdf(int pages) { return pdfOfPages(QList<QSizeF>(pages, QSizeF(612, 792))); }

QByteArray a4Pdf() { return pdfOfPages({QSizeF(595.28, 841.89)}); }

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

QByteArray encodedImage(const QSize &size, const char *format, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode a test image");
    return bytes;
}

QByteArray jpegWithExifOrientation(const QSize &storedSize)
{
    const QByteArray plain = encodedImage(storedSize, "jpeg");
    // Big-endian TIFF with one IFD entry: Orientation (0x0112), SHORT, 1, value 6.
    const QByteArray tiff = QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2) +
                            QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) +
                            QByteArray("\x00\x00\x00\x00", 4);
    // The explicit lengths here and above matter, since the literals contain zero bytes that would
    // otherwise cut them short.
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment length includes its own two bytes: 6 + 26 + 2 = 34, stored high byte first as
    // 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The segment goes directly after the two-byte start-of-image marker.
    return plain.left(2) + app1 + plain.mid(2);
}

} // namespace quendral::test
