#include "tst_export_files.h"

#include "file_bytes.h"
#include "small_disk.h"

#include "services/export/export_exception.h"
#include "workspace/export/export_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

void ExportFilesTest::aFullDiskIsNeverReportedWritten_data()
{
    QTest::addColumn<bool>("copy");  // copyReplacing, else writeReplacing
    QTest::addColumn<qint64>("size"); // bytes to write
    QTest::addColumn<bool>("existing"); // a file of that name is there before
    QTest::addColumn<qint64>("room");   // free bytes left on the disk, less than size
    // What fits Qt's write buffer only fails when it is flushed, at the commit.
    QTest::newRow("small log, new") << false << qint64(600) << false << qint64(0);
    QTest::newRow("small log over an old one") << false << qint64(600) << true << qint64(0);
    QTest::newRow("large log") << false << qint64(300'000) << false << qint64(150'000);
    QTest::newRow("small copy") << true << qint64(600) << false << qint64(0);
    QTest::newRow("a copy whose last piece does not fit")
        << true << qint64((1 << 20) + 700) << true << qint64(1 << 20);
}

void ExportFilesTest::aFullDiskIsNeverReportedWritten()
{
    QFETCH(bool, copy);
    QFETCH(qint64, size);
    QFETCH(bool, existing);
    QFETCH(qint64, room);
    SmallDisk disk(4 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    QTemporaryDir elsewhere;
    const QString source = elsewhere.filePath(QStringLiteral("export_redaction_log.csv"));
    const QByteArray bytes(size, 'c');
    QVERIFY(writeBytes(source, bytes));
    const QString target = disk.filePath(QStringLiteral("contract_redaction_log.csv"));
    const QByteArray before("an earlier log");
    if (existing)
        QVERIFY(writeBytes(target, before));
    QVERIFY(disk.fillLeaving(room));

    QVERIFY_THROWS_EXCEPTION(ExportException, copy ? export_files::copyReplacing(source, target)
                                                   : export_files::writeReplacing(target, bytes));
    if (existing)
        QCOMPARE(readAll(target), before);
    else
        QVERIFY(!QFile::exists(target));
    // Nothing half-written is left beside it either.
    const QStringList names = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(names, existing ? QStringList({".filler", "contract_redaction_log.csv"}) : QStringList{".filler"});
}
