/*
 * Checks TempFolder against a real file system: modes and owners are set with chmod and chown, and
 * the modes TempFolder leaves are read back with lstat. The first tests cover which folders it
 * accepts or refuses, the middle ones the files it makes, and the last ones the second folder it
 * turns to when the first lacks room. The tests share one base folder, so each works under names
 * of its own. Some steps need the right to change owners or to mount a small disk, and those tests
 * skip where it is missing.
 */
#include "tst_temp_folder.h"

#include "small_disk.h"

#include "base/temp_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quendral;

namespace {
// Uses lstat, so a link is reported as itself and not as its target.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
    // 0600.
    return st.st_mode & 07777;
}
} // namespace

void TempFolderTest::createsAPrivateFolder()
{
    const QString path = m_base.filePath("fresh");
    // Nothing has made the folder yet, so asking for path() has to lead to its creation as well as
    // return the given name unchanged.
    QCOMPARE(TempFolder(path).path(), path);
    QCOMPARE(modeOf(path), mode_t(0700));
}

void TempFolderTest::refusesAFolderOthersCanEnter()
{
    const QString path = m_base.filePath("open");
    // The mode mkdir gives depends on the umask, so the chmod after it sets exactly 0755, which
    // lets group and others enter.
    QVERIFY(QDir().mkdir(path));
    ::chmod(QFile::encodeName(path).constData(), 0755);
    // An existing open folder has to be refused, not tightened. Each call gets its own TempFolder,
    // so createFile has to refuse by itself and not because path() failed earlier.
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(path).path());
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(path).createFile("quendral_page_", ".jpg"));
}

void TempFolderTest::refusesAFolderOfAnotherUser()
{
    const QString path = m_base.filePath("theirs");
    // The mode is made the accepted 0700, which leaves the owner as the only ground for refusal.
    QVERIFY(QDir().mkdir(path));
    ::chmod(QFile::encodeName(path).constData(), 0700);
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        QSKIP("changing a folder's owner needs root");
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(path).path());
}

void TempFolderTest::refusesASymlink()
{
    // The target is a private folder that would pass by itself, so a refusal can come only from
    // the link.
    const QString target = m_base.filePath("target");
    QVERIFY(QDir().mkdir(target));
    ::chmod(QFile::encodeName(target).constData(), 0700);
    const QString link = m_base.filePath("link");
    QVERIFY(QFile::link(target, link));
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(link).path());
}

void TempFolderTest::filesAreUniqueExclusiveAndPrivate()
{
    const TempFolder folder(m_base.filePath("files"));
    QSet<QString> names;
    // The same prefix and suffix are used each time, so only the part between them can keep the
    // names apart.
    for (int n = 0; n < 50; ++n) {
        const QString path = folder.createFile(QStringLiteral("quendral_page_"), QStringLiteral(".jpg"));
        const QString name = QFileInfo(path).fileName();
        QVERIFY(name.startsWith(QStringLiteral("quendral_page_")));
        QVERIFY(name.endsWith(QStringLiteral(".jpg")));
        QCOMPARE(modeOf(path), mode_t(0600));
        names.insert(name);
    }
    // The set drops duplicates, so 50 entries after 50 calls mean that no name came twice.
    QCOMPARE(names.size(), 50);

    const QString written = folder.writeFile(QStringLiteral("quendral_stamp_"), QStringLiteral(".png"), "payload");
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("payload"));
}

void TempFolderTest::aSharedFolderTakenByAnotherUserGivesAFreshOne()
{
    // No runtime folder, and someone else made quendral-<uid> under the temporary location.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    const QString base = m_base.filePath("shared-tmp");
    QVERIFY(QDir().mkpath(base));
    // Stands at the name the default path is expected to try first, for example quendral-1000 for
    // uid 1000.
    const QString taken = QDir(base).filePath(QStringLiteral("quendral-%1").arg(::getuid()));
    QVERIFY(QDir().mkdir(taken));
    ::chmod(QFile::encodeName(taken).constData(), 0700);
    // QSKIP leaves the function, so this comes before the environment is touched.
    if (::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
        QSKIP("changing a folder's owner needs root");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(base));
    const QString path = TempFolder::defaultPath();
    // Set before the checks, because a failing QVERIFY returns at once and later tests would run
    // in the changed environment.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", temp);

    QVERIFY(path != taken);
    // The new name extends the taken one: with quendral-1000 taken, it has to start with
    // quendral-1000- and stand beside it.
    QVERIFY2(path.startsWith(taken + QLatin1Char('-')), qPrintable(path));
    QCOMPARE(modeOf(path), mode_t(0700));
    // The path has to be usable too: a TempFolder built on it must accept it and put the file
    // directly inside.
    const QString file = TempFolder(path).writeFile("quendral_page_1_", ".jpg", "page");
    QCOMPARE(QFileInfo(file).path(), path);
}

void TempFolderTest::filesGoToTheDiskFolderWhenTheFolderLacksRoom_data()
{
    QTest::addColumn<int>("filesToCome");
    QTest::addColumn<qint64>("leave"); // free bytes left in the 4 MB folder; -1 leaves it empty
    QTest::addColumn<bool>("onDisk");
    // Pages are 262,144 bytes, so three need 786,432 of the 4,194,304 in the folder.
    QTest::newRow("a short document stays in memory") << 3 << qint64(-1) << false;
    // Forty pages need 10,485,760 bytes. The first alone would fit, so the choice has to rest on
    // the number of files to come.
    QTest::newRow("a document that cannot fit goes to disk from its first page") << 40 << qint64(-1) << true;
    // Here a single page of 262,144 bytes already exceeds the 100,000 left.
    QTest::newRow("a page that no longer fits goes to disk") << 1 << qint64(100'000) << true;
}

void TempFolderTest::filesGoToTheDiskFolderWhenTheFolderLacksRoom()
{
    QFETCH(int, filesToCome);
    QFETCH(qint64, leave);
    QFETCH(bool, onDisk);
    quendral::test::SmallDisk runtime(4 << 20);
    if (!runtime.mounted())
        QSKIP(qPrintable(runtime.why()));
    if (leave >= 0)
        QVERIFY(runtime.fillLeaving(leave));
    const QString folder = runtime.filePath(QStringLiteral("quendral"));
    const QString disk = m_base.filePath(QStringLiteral("cache/quendral/pages"));
    // The second folder is the one to use when the first lacks room. Neither exists yet in the
    // first row.
    const TempFolder temp(folder, disk);
    const QByteArray page(256 * 1024, 'p');
    const QString file = temp.writeFile("quendral_page_1_", ".jpg", page, filesToCome);
    QCOMPARE(QFileInfo(file).path(), onDisk ? disk : folder);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), page);
    // The folder that was not chosen must hold no file, not even a partly written one.
    QCOMPARE(QDir(onDisk ? folder : disk).entryList(QDir::Files), QStringList());
    if (onDisk)
        QCOMPARE(modeOf(disk), mode_t(0700));
    // The base folder outlives a row while the small disk is made anew for each, so a page left
    // here would be seen by the next row.
    QVERIFY(QFile::remove(file));
}

void TempFolderTest::aFullFolderNamesWhyItsDiskFolderWasRefused_data()
{
    // Each row puts something unacceptable at the disk folder's name, and the error has to end
    // with the matching reason.
    QTest::addColumn<QString>("disk"); // what stands at the disk folder's name
    QTest::addColumn<QString>("reason");
    QTest::newRow("a link to a private folder") << "link" << "is a link, not a folder.";
    QTest::newRow("a folder open to everyone") << "0777" << "is open to other users.";
    QTest::newRow("a file") << "file" << "is not a folder.";
}

void TempFolderTest::aFullFolderNamesWhyItsDiskFolderWasRefused()
{
    QFETCH(QString, disk);
    QFETCH(QString, reason);
    quendral::test::SmallDisk runtime(1 << 20);
    if (!runtime.mounted())
        QSKIP(qPrintable(runtime.why()));
    // Made before the disk is filled, so that the page is the first thing to find no room.
    const QString folder = TempFolder(runtime.filePath(QStringLiteral("quendral"))).path();
    QVERIFY(runtime.fillLeaving(0));
    // The row's own name is part of the path, so rows cannot meet each other's leftovers.
    const QString pages = m_base.filePath(QStringLiteral("cache-%1/pages").arg(disk));
    // Makes the parent only, because what stands at the last name is up to the row.
    QVERIFY(QDir().mkpath(QFileInfo(pages).path()));
    if (disk == QLatin1String("link")) {
        const QString target = m_base.filePath(QStringLiteral("elsewhere"));
        // The target is made private, so the link itself is the only thing wrong.
        QVERIFY(QDir().mkdir(target));
        ::chmod(QFile::encodeName(target).constData(), 0700);
        QVERIFY(QFile::link(target, pages));
    } else if (disk == QLatin1String("0777")) {
        QVERIFY(QDir().mkdir(pages));
        ::chmod(QFile::encodeName(pages).constData(), 0777);
    } else {
        QFile file(pages);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Stays empty when nothing is thrown, and then the check on its content fails, so no separate
    // check for the throw is needed.
    QString message;
    try {
        TempFolder(folder, pages).writeFile("quendral_page_1_", ".jpg", QByteArray(256 * 1024, 'p'));
    } catch (const TempFolderError &error) {
        message = error.message();
    }
    QVERIFY2(message.contains(pages) && message.endsWith(reason), qPrintable(message));
    // The failed write must not leave a file behind in the full folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}
