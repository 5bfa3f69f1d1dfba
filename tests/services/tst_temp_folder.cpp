/*
 * Checks that TempFolder makes a folder only its owner can enter and refuses an existing one that
 * is open to others, owned by another user or reached through a symlink. Each refusal test
 * prepares a folder with just one thing wrong and expects TempFolderError. The last test creates
 * many files and looks at their names, modes and content.
 */
#include "tst_temp_folder.h"

#include "services/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quendral;

namespace {
// lstat looks at a link itself and not at its target. If it fails, the zeroed struct gives mode 0,
// which matches neither 0700 nor 0600.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    return st.st_mode & 07777;
}
} // namespace

void TempFolderTest::createsAPrivateFolder()
{
    const QString path = m_base.filePath("fresh");
    QCOMPARE(TempFolder(path).path(), path);
    QCOMPARE(modeOf(path), mode_t(0700));
}

void TempFolderTest::refusesAFolderOthersCanEnter()
{
    const QString path = m_base.filePath("open");
    // The mode mkdir gives depends on the umask, so it is set explicitly afterwards.
    QVERIFY(QDir().mkdir(path));
    ::chmod(QFile::encodeName(path).constData(), 0755);
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(path).path());
    // Creating a file must refuse too, even when path() was not called on that object first.
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(path).createFile("quendral_page_", ".jpg"));
}

void TempFolderTest::refusesAFolderOfAnotherUser()
{
    const QString path = m_base.filePath("theirs");
    QVERIFY(QDir().mkdir(path));
    ::chmod(QFile::encodeName(path).constData(), 0700);
    // The folder is already 0700, so the foreign owner is the only ground for refusal. Without the
    // right to change owners the test is skipped.
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        QSKIP("changing a folder's owner needs root");
    QVERIFY_THROWS_EXCEPTION(TempFolderError, TempFolder(path).path());
}

void TempFolderTest::refusesASymlink()
{
    // The target would pass by itself, which leaves the link as the reason for the refusal.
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
    for (int n = 0; n < 50; ++n) {
        const QString path = folder.createFile(QStringLiteral("quendral_page_"), QStringLiteral(".jpg"));
        const QString name = QFileInfo(path).fileName();
        QVERIFY(name.startsWith(QStringLiteral("quendral_page_")));
        QVERIFY(name.endsWith(QStringLiteral(".jpg")));
        QCOMPARE(modeOf(path), mode_t(0600));
        names.insert(name);
    }
    // A repeated name would collapse in the set and leave fewer than 50.
    QCOMPARE(names.size(), 50);

    const QString written = folder.writeFile(QStringLiteral("quendral_stamp_"), QStringLiteral(".png"), "payload");
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("payload"));
}
