/*
 * Builds PDFs from generated page images with LibraryService::_buildPdfFromImages and reads them
 * back with pdfinfo and pdfimages, so the checks see the file as a separate reader does.
 * initTestCase runs first and stops the class if the temporary folder or either tool is missing.
 * The tests share that folder, so each one keeps to its own file names. A helper starts a tool and
 * hands back its output, which the tests match by pattern or by column.
 */
#include "tst_library_pdf.h"

#include "library_fixture.h"

#include "services/library/library_service.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

void LibraryPdfTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *tool : {"pdfinfo", "pdfimages"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), "poppler-utils is not installed");
}

// Returns the standard output even when the program fails or needs more than 30 seconds. Such a
// failure is only logged, so the calling test fails later, when it misses the text or file it
// expects.
QString LibraryPdfTest::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qWarning() << program << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void LibraryPdfTest::buildsLetterPagesWithTheProgramsInfo()
{
    const QString jpeg = m_dir.filePath("a.jpg");
    writeAll(jpeg, encodedImage(QSize(400, 300), "jpeg"));
    const QString png = m_dir.filePath("b.png");
    writeAll(png, encodedImage(QSize(200, 500), "png"));
    const QString out = m_dir.filePath("info.pdf");
    LibraryService::_buildPdfFromImages({jpeg, png}, out, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));

    // The page range makes pdfinfo print one size line per page, which the count below relies on.
    // Letter is 8.5 x 11 inches, at 72 points per inch 612 x 792.
    const QString info = run("pdfinfo", {"-f", "1", "-l", "2", out});
    QVERIFY2(info.contains(QRegularExpression("^Pages:\\s+2$", QRegularExpression::MultilineOption)), qPrintable(info));
    QCOMPARE(info.count(QRegularExpression("Page +\\d size: +612 x 792 pts")), 2);
    QVERIFY(info.contains(QRegularExpression("^Author:\\s+Sovanto AI$", QRegularExpression::MultilineOption)));
    QVERIFY(info.contains(QRegularExpression("^Producer:\\s+Quendral AI$", QRegularExpression::MultilineOption)));
    QVERIFY(info.contains(QRegularExpression("^Creator:\\s+Quendral AI by Sovanto AI$", QRegularExpression::MultilineOption)));
    QVERIFY(!info.contains(QRegularExpression("^Title:", QRegularExpression::MultilineOption)));
    // The mask covers the group and other permission bits, so only the owner may have access.
    QVERIFY((QFileInfo(out).permissions() & 0x0077) == 0);
}

void LibraryPdfTest::embedsEachImageByItsKind()
{
    const QByteArray plainJpeg = encodedImage(QSize(400, 300), "jpeg");
    const QString jpeg = m_dir.filePath("plain.jpg");
    writeAll(jpeg, plainJpeg);
    const QString turned = m_dir.filePath("turned.jpg");
    writeAll(turned, jpegWithExifOrientation(QSize(320, 240)));
    const QString png = m_dir.filePath("tall.png");
    writeAll(png, encodedImage(QSize(200, 500), "png"));
    const QString out = m_dir.filePath("kinds.pdf");
    LibraryService::_buildPdfFromImages({jpeg, turned, png}, out, QDateTime::currentDateTimeUtc());

    // page num type width height color comp bpc enc ...
    const QStringList lines = run("pdfimages", {"-list", out}).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(lines.size(), 3);
    // Columns count from zero: width and height are 3 and 4, the encoding is 8.
    const auto fields = [&](int i) { return lines[i].simplified().split(' '); };
    QCOMPARE(fields(0).mid(3, 2), QStringList({"400", "300"}));
    QCOMPARE(fields(0).at(8), QStringLiteral("jpeg"));
    // EXIF orientation 6: drawn upright as pixels, at the turned size.
    QCOMPARE(fields(1).mid(3, 2), QStringList({"240", "320"}));
    QVERIFY(fields(1).at(8) != QStringLiteral("jpeg"));
    QCOMPARE(fields(2).mid(3, 2), QStringList({"200", "500"}));

    const QString prefix = m_dir.filePath("extracted");
    // With -j a JPEG stream is written out as it is stored, so equal bytes show that the picture
    // was embedded without being encoded again.
    run("pdfimages", {"-j", "-f", "1", "-l", "1", out, prefix});
    QCOMPARE(readAll(prefix + "-000.jpg"), plainJpeg);
}

void LibraryPdfTest::refusesUnreadableImages()
{
    const QString out = m_dir.filePath("never.pdf");
    const QString gif = m_dir.filePath("x.gif");
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    writeAll(gif, QByteArray("GIF89a\x01\x00\x01\x00", 10));
    QVERIFY_THROWS_EXCEPTION(LibraryException,
                             LibraryService::_buildPdfFromImages({gif}, out, QDateTime::currentDateTimeUtc()));
    QVERIFY_THROWS_EXCEPTION(LibraryException, LibraryService::_buildPdfFromImages({m_dir.filePath("none.png")}, out,
                                                                                   QDateTime::currentDateTimeUtc()));
    QVERIFY(!QFileInfo::exists(out));
}
