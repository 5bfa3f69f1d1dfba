/*
 * Tests how a library on disk starts, repairs itself and comes through failures: a good index is
 * loaded as it stands, a bad one is set aside and rebuilt from the entry folders, and folders
 * without an entry are swept under a trusted index. A typical test lays out folders and an index
 * through LibraryFixture, starts a service on them, then compares its documents with the files.
 * Failures come from switches on the fixture's file system, from a small full disk or from a
 * second process. Files must be in place before the start, because that is when the index is read
 * and the sweep runs.
 */
#include "tst_library_storage.h"

#include "await.h"
#include "library_fixture.h"
#include "small_disk.h"

#include "services/library/library_files.h"
#include "services/library/library_index_codec.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

// Fills a JSON template by plain substitution, without escaping, so a quote or backslash in an
// argument reaches the index raw. The id also goes into both paths: id "a/b" gives
// "scans/a/b/original.pdf". The page count is fixed at 2, whatever PDF the folder holds.
QByteArray validEntry(const QString &id, const QString &title, const QString &createdAt)
{
    return QStringLiteral(R"({"id":"%1","title":"%2","createdAt":"%3","updatedAt":"2026-01-01T00:00:00.000Z",)"
                          R"("pageCount":2,"originalFilePath":"scans/%1/original.pdf","redactedFilePath":null,)"
                          R"("thumbnailPath":"scans/%1/thumbnail.jpg","status":"notRedacted","lastSharedAt":null})")
        .arg(id, title, createdAt)
        .toUtf8();
}

// Sorted by name, so the lists it is compared with must be in that order too. A link to a folder
// is listed like a folder, which is how the rebuild test sees "linked". A path that does not exist
// gives an empty list.
QStringList foldersIn(const QString &path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

void LibraryStorageTest::anIntactIndexLoadsTrustedWithoutRewrite()
{
    LibraryFixture lib;
    const QByteArray older = validEntry(QStringLiteral("old"), QStringLiteral("Older"), "2025-01-01T00:00:00.000Z");
    const QByteArray newer = validEntry(QStringLiteral("new"), QStringLiteral("Newer"), "2026-01-01T00:00:00.000Z");
    lib.makeEntryFolder(QStringLiteral("old"), {{"original.pdf", letterPdf()}});
    lib.makeEntryFolder(QStringLiteral("new"), {{"original.pdf", letterPdf()}});
    lib.makeEntryFolder(QStringLiteral("orphan"), {{"original.pdf", letterPdf()}});
    // The older entry stands first in the file, while documents() must give the newer one first.
    // As the bytes are compared again after the start, the sorting may happen in memory but must
    // not be written back.
    const QByteArray index = "[" + older + "," + newer + "]";
    lib.writeIndex(index);

    auto service = lib.start();
    QVERIFY(service->initialized());
    QVERIFY(service->indexTrusted());
    const auto docs = service->documents();
    QCOMPARE(docs.size(), 2);
    QCOMPARE(docs[0]->title, QStringLiteral("Newer"));
    QCOMPARE(docs[1]->title, QStringLiteral("Older"));
    QCOMPARE(lib.readIndex(), index);
    // Trusted: the folder no entry names goes.
    QCOMPARE(foldersIn(lib.scans()), QStringList({"new", "old"}));
    // In QFile's permission flags 0x0070 covers the group and 0x0007 everyone else, so a result of
    // 0 means that the library folder is open to its owner alone.
    QCOMPARE(QFileInfo(lib.root()).permissions() & 0x0077, 0);
    QCOMPARE(*service->rootPath(), lib.root());
}

void LibraryStorageTest::aDefectiveIndexIsRebuiltAndNothingDeleted_data()
{
    QTest::addColumn<QByteArray>("index");
    const QByteArray good = validEntry(QStringLiteral("e1"), QStringLiteral("Mine"), "2026-01-01T00:00:00.000Z");
    // The 40 bytes end just inside the creation time, at "createdAt":"2, so neither the string,
    // the object nor the array is closed.
    QTest::newRow("half-written index") << QByteArray("[" + good.left(40));
    // A complete entry that would be valid inside an array; it fails because the outermost value
    // is an object.
    QTest::newRow("not an array") << good;
}

void LibraryStorageTest::aDefectiveIndexIsRebuiltAndNothingDeleted()
{
    QFETCH(QByteArray, index);
    LibraryFixture lib;
    lib.makeEntryFolder(QStringLiteral("e1"), {{"original.pdf", letterPdf(2)}});
    lib.makeEntryFolder(QStringLiteral("nopdf"), {{"notes.txt", "x"}});
    lib.writeIndex(index);

    auto service = lib.start();
    QVERIFY(service->initialized());
    QVERIFY(!service->indexTrusted());
    const auto docs = service->documents();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs[0]->id, QStringLiteral("e1"));
    // The title "Mine" is readable in both rows, yet the entry gets the stock title: once the
    // index as a whole is refused, nothing is picked out of it and the PDF in the folder is the
    // source.
    QCOMPARE(docs[0]->title, QStringLiteral("Recovered scan"));
    QCOMPARE(docs[0]->pageCount, 2);
    // Rebuilt and written at once; no folder swept from an untrusted index.
    const auto written = LibraryIndexCodec::decode(lib.readIndex());
    QCOMPARE(written.size(), 1);
    // Compares the whole entry, so a field that changes between memory and the written index shows
    // up here, the creation time included.
    QCOMPARE(written[0], *docs[0]);
    QCOMPARE(foldersIn(lib.scans()), QStringList({"e1", "nopdf"}));
    // The file that could not be read is kept beside the new one, byte for byte.
    const QStringList kept = QDir(lib.root()).entryList({QStringLiteral("index.json.broken-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(QDir(lib.root()).filePath(kept.first())), index);
}

void LibraryStorageTest::aTitleThatIsNotUtf8CostsNoOtherTitle_data()
{
    QTest::addColumn<QByteArray>("title"); // bytes of the second entry's title
    QTest::addColumn<QString>("repaired");
    // FF and FE cannot occur in UTF-8, so each becomes one replacement character and the letters
    // around them stay.
    QTest::newRow("two stray bytes") << QByteArray("M\xFF\xFEne") << QStringLiteral("M\uFFFD\uFFFDne");
    // C3 opens a two-byte sequence, but the closing quote of the title follows. The quote must not
    // be swallowed as the second byte, or the string would run on into the next field.
    QTest::newRow("a sequence cut short") << QByteArray("Caf\xC3") << QStringLiteral("Caf\uFFFD");
    // ED A0 80 is the surrogate D800 written as three bytes, and each byte is replaced on its own,
    // giving three characters. The literal is split before "b" because b is a hex digit and would
    // otherwise be read as part of \x80.
    QTest::newRow("an encoded surrogate") << QByteArray("a\xED\xA0\x80" "b") << QStringLiteral("a\uFFFD\uFFFD\uFFFDb");
    // Here the bytes are plain ASCII and the fault lies in the JSON escape, so decoding the bytes
    // finds nothing wrong. The one lone surrogate becomes one replacement character.
    QTest::newRow("an escaped lone surrogate") << QByteArray("a\\ud800b") << QStringLiteral("a\uFFFDb");
}

void LibraryStorageTest::aTitleThatIsNotUtf8CostsNoOtherTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, repaired);
    LibraryFixture lib;
    lib.makeEntryFolder(QStringLiteral("e1"), {{"original.pdf", letterPdf(2)}});
    lib.makeEntryFolder(QStringLiteral("e2"), {{"original.pdf", letterPdf(2)}});
    // The title goes in as "@@" and is swapped for the raw bytes afterwards. validEntry takes a
    // QString, and bytes that are not UTF-8 would already be altered on the way through it.
    const QByteArray index = "[" + validEntry(QStringLiteral("e1"), QStringLiteral("Tax return"), "2026-01-02T00:00:00.000Z") +
                             "," +
                             validEntry(QStringLiteral("e2"), QStringLiteral("@@"), "2026-01-01T00:00:00.000Z")
                                 .replace("@@", title) +
                             "]";
    lib.writeIndex(index);

    auto service = lib.start();
    QVERIFY(service->initialized());
    const auto docs = service->documents();
    QCOMPARE(docs.size(), 2);
    // The undamaged title shows that this index was repaired, not rebuilt from the folders; a
    // rebuild would have named both entries "Recovered scan".
    QCOMPARE(docs[0]->title, QStringLiteral("Tax return"));
    QCOMPARE(docs[1]->title, repaired);
    // The file as it was is kept; the one written in its place reads whole at the next start.
    const QStringList kept = QDir(lib.root()).entryList({QStringLiteral("index.json.broken-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(QDir(lib.root()).filePath(kept.first())), index);
    service.reset();
    auto next = lib.start();
    QVERIFY(next->indexTrusted());
    QCOMPARE(next->documents().size(), 2);
    QCOMPARE(next->documents().at(1)->title, repaired);
    QCOMPARE(foldersIn(lib.scans()), QStringList({"e1", "e2"}));
}

void LibraryStorageTest::oneBadEntryCostsOnlyItself_data()
{
    QTest::addColumn<QByteArray>("bad"); // the defective entry, for the folder "bad"
    const QByteArray entry = validEntry(QStringLiteral("bad"), QStringLiteral("Lost"), "2026-02-01T00:00:00.000Z");
    // Works on a copy, so the rows do not affect one another. The text to replace must match the
    // template exactly: if it did not, the entry would stay valid, keep its title "Lost" and fail
    // the check for a recovered one.
    const auto with = [&](const QByteArray &from, const QByteArray &to) { return QByteArray(entry).replace(from, to); };
    QTest::newRow("createdAt unparsable") << with("2026-02-01T00:00:00.000Z", "soon");
    QTest::newRow("pageCount -1") << with(R"("pageCount":2)", R"("pageCount":-1)");
    QTest::newRow("pageCount 0") << with(R"("pageCount":2)", R"("pageCount":0)");
    // The value is whole, but it is written as a fraction, and that is enough to refuse the entry.
    QTest::newRow("pageCount 3.0") << with(R"("pageCount":2)", R"("pageCount":3.0)");
    // One more than the largest signed 64-bit number, 9223372036854775807, so it must be refused
    // and not wrap round to a negative count.
    QTest::newRow("pageCount 2^63") << with(R"("pageCount":2)", R"("pageCount":9223372036854775808)");
    QTest::newRow("title missing") << with(R"("title":"Lost",)", "");
    QTest::newRow("originalFilePath absolute") << with("scans/bad/original.pdf", "/etc/passwd");
    // The path is relative and its file exists, but it lies in the folder of e1. Accepting it
    // would tie two entries to one document.
    QTest::newRow("originalFilePath naming another id") << with("scans/bad/original.pdf", "scans/e1/original.pdf");
    // "Mine" comes first in the index and must win over "Twin". In this row and the ones below no
    // entry names the folder "bad" at all, and it is recovered just the same.
    QTest::newRow("a duplicate of a good id") << validEntry(QStringLiteral("e1"), QStringLiteral("Twin"), "2026-02-01T00:00:00.000Z");
    QTest::newRow("id ..") << validEntry("..", "x", "2026-01-01T00:00:00.000Z");
    QTest::newRow("id a/b") << validEntry("a/b", "x", "2026-01-01T00:00:00.000Z");
    QTest::newRow("id empty") << validEntry("", "x", "2026-01-01T00:00:00.000Z");
    QTest::newRow("a non-object element") << QByteArray(R"("x")");
}

void LibraryStorageTest::oneBadEntryCostsOnlyItself()
{
    QFETCH(QByteArray, bad);
    LibraryFixture lib;
    lib.makeEntryFolder(QStringLiteral("e1"), {{"original.pdf", letterPdf(2)}});
    lib.makeEntryFolder(QStringLiteral("e2"), {{"original.pdf", letterPdf(2)}, {"redacted.pdf", letterPdf(2)}});
    lib.makeEntryFolder(QStringLiteral("bad"), {{"original.pdf", letterPdf(3)}});
    lib.makeEntryFolder(QStringLiteral("nopdf"), {{"notes.txt", "x"}});
    // Has a redacted file, a status and a sharing time, so that the checks below also cover the
    // optional fields of an entry that is carried over.
    const QByteArray second = QByteArray(validEntry(QStringLiteral("e2"), QStringLiteral("Shared one"),
                                                    "2025-06-01T00:00:00.000Z"))
                                  .replace(R"("redactedFilePath":null)", R"("redactedFilePath":"scans/e2/redacted.pdf")")
                                  .replace(R"("status":"notRedacted","lastSharedAt":null)",
                                           R"("status":"redacted","lastSharedAt":"2026-01-05T00:00:00.000Z")");
    // The bad entry stands between two good ones, so reading must go on after it and not just keep
    // what came before.
    const QByteArray index = "[" + validEntry(QStringLiteral("e1"), QStringLiteral("Mine"), "2026-01-01T00:00:00.000Z") +
                             "," + bad + "," + second + "]";
    lib.writeIndex(index);

    auto service = lib.start();
    QVERIFY(service->initialized());
    const auto docs = service->documents();
    const auto find = [&](const QString &id) -> LibraryService::Entry {
        for (const auto &doc : docs) {
            if (doc->id == id)
                return doc;
        }
        return nullptr;
    };
    // Must come before the comparisons below, which dereference what find returns; for an id that
    // is not there that is a null pointer.
    QVERIFY(find("e1") && find("e2"));
    QCOMPARE(find("e1")->title, QStringLiteral("Mine"));
    QCOMPARE(find("e2")->title, QStringLiteral("Shared one"));
    QCOMPARE(find("e2")->status, DocumentStatus::redacted);
    QVERIFY(find("e2")->lastSharedAt.has_value());
    // The bad entry's folder still has its document, as a recovered entry.
    QVERIFY(find("bad"));
    QCOMPARE(find("bad")->title, QStringLiteral("Recovered scan"));
    // The entry in the index said 2 pages and the PDF in the folder has 3, so the count is taken
    // from the PDF.
    QCOMPARE(find("bad")->pageCount, 3);
    QCOMPARE(docs.size(), 3);

    // Not trusted, so nothing is swept this run; the new index reads whole; the old one is kept.
    QVERIFY(!service->indexTrusted());
    // "nopdf" yields no entry, so a sweep would have removed it. That it is still there shows that
    // none ran.
    QCOMPARE(foldersIn(lib.scans()), QStringList({"bad", "e1", "e2", "nopdf"}));
    QCOMPARE(LibraryIndexCodec::decode(lib.readIndex()).size(), 3);
    const QStringList kept = QDir(lib.root()).entryList({QStringLiteral("index.json.broken-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(QDir(lib.root()).filePath(kept.first())), index);

    // The next start reads the new index intact and keeps the titles.
    service.reset();
    auto next = lib.start();
    QVERIFY(next->indexTrusted());
    QCOMPARE(next->documents().size(), 3);
}

void LibraryStorageTest::anIndexThatCannotBeKeptIsNotReplaced()
{
    SmallDisk disk(1 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    LibraryFixture lib;
    const QDir root(disk.filePath(QStringLiteral("library")));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("scans/e1"))));
    writeAll(root.filePath(QStringLiteral("scans/e1/original.pdf")), letterPdf());
    // The creation time "never" cannot be parsed, so the index is defective and the start has to
    // set it aside before writing a new one. With no space left the copy cannot be made, and init
    // must give up.
    const QByteArray index = "[" + validEntry(QStringLiteral("e1"), QStringLiteral("Mine"), "never") + "]";
    writeAll(root.filePath(QStringLiteral("index.json")), index);
    QVERIFY(disk.fillLeaving(0));

    // Built directly instead of through the fixture, because the root has to lie on the small
    // disk. The fixture still lends its clock and file system, so it must outlive the service.
    LibraryService service(root.path(), lib.clock, {}, lib.fileSystem);
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service.init()));
    QVERIFY(!service.initialized());
    QCOMPARE(readAll(root.filePath(QStringLiteral("index.json"))), index);
    // The pattern would also match a copy set aside or a temporary index, so this shows that the
    // failed attempt leaves no partial file of either kind.
    QCOMPARE(root.entryList({QStringLiteral("index.json*")}, QDir::Files), QStringList{QStringLiteral("index.json")});
}

void LibraryStorageTest::aFullDiskFailsEveryWrite()
{
    SmallDisk disk(1 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    LibraryFixture lib;
    const QString root = disk.filePath(QStringLiteral("library"));
    const QString indexPath = root + QStringLiteral("/index.json");
    LibraryService service(root, lib.clock, {}, lib.fileSystem);
    await(service.init());
    const QString source = lib.writeFile(QStringLiteral("scan.pdf"), letterPdf());
    const QString another = lib.writeFile(QStringLiteral("another.pdf"), letterPdf(2));
    // Made while there is still room, and its index and thumbnail are read right after. They are
    // the state that the failing writes further down are measured against.
    const auto first = await(service.createDocument(1, std::nullopt, source, QStringLiteral("First")));
    const QByteArray index = readAll(indexPath);
    const QString thumbnail = service.resolve(first->thumbnailPath);
    const QByteArray thumbnailBytes = readAll(thumbnail);
    QVERIFY(!thumbnailBytes.isEmpty());
    QVERIFY(disk.fillLeaving(0));

    // An import that does not fit: refused, and no short original is left under the name.
    QVERIFY_THROWS_EXCEPTION(LibraryException,
                             await(service.createDocument(1, std::nullopt, another, QStringLiteral("Second"))));
    QCOMPARE(service.documents().size(), 1);
    const QDir scans(root + QStringLiteral("/scans"));
    // A folder left by the refused import is accepted. What must not be there is an original.pdf,
    // since a rebuild would take a cut-off one for a document.
    for (const QString &id : scans.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (id != first->id)
            QVERIFY2(!QFile::exists(scans.filePath(id + QStringLiteral("/original.pdf"))), qPrintable(id));
    }
    // A recorded export that does not fit leaves the entry as it was.
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service.updateWithRedaction(first->id, source)));
    // The entry handed out earlier shows what the service changes later, so reading it here checks
    // the service's own state and not an old copy.
    QCOMPARE(first->status, DocumentStatus::notRedacted);
    QVERIFY(!QFile::exists(service.resolve(LibraryDocument::entryPath(first->id, LibraryDocument::redactedFileName))));
    // A thumbnail or index that does not fit leaves the file before it whole.
    QVERIFY_THROWS_EXCEPTION(LibraryException, libraryfiles::writeReplacing(thumbnail, QByteArray(3000, 'j')));
    QCOMPARE(readAll(thumbnail), thumbnailBytes);
    // Checks the file alone. The title in memory may already be the new one, as the test of a
    // failed rename shows.
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service.rename(first->id, QStringLiteral("Renamed"))));
    QCOMPARE(readAll(indexPath), index);
}

// There is no index at first, so the first start rebuilds it from the folders, is not trusted and
// removes nothing. The second start reads the index which that run wrote, trusts it and sweeps
// what has no entry.
void LibraryStorageTest::rebuildAndSweepAcrossTwoStarts()
{
    LibraryFixture lib;
    lib.makeEntryFolder(QStringLiteral("onlyred"), {{"redacted.pdf", letterPdf(2)}});
    lib.makeEntryFolder(QStringLiteral("withorig"), {{"original.pdf", letterPdf(3)}, {"thumbnail.jpg", "keep"}});
    // Content that cannot be read as a PDF still makes an entry, with a page count of 1, so the
    // second start does not sweep the user's file away.
    lib.makeEntryFolder(QStringLiteral("broken"), {{"original.pdf", "not a pdf"}});
    lib.makeEntryFolder(QStringLiteral("nopdf"), {{"thumbnail.jpg", "x"}});
    writeAll(lib.scans() + "/loose.pdf", letterPdf());
    const QString outside = lib.appSupport() + "/outside";
    QDir().mkpath(outside);
    writeAll(outside + "/original.pdf", letterPdf());
    // A link under scans to a folder outside the library. It must not become an entry, although a
    // PDF lies behind it, and the sweep must remove the link without following it.
    QVERIFY(QFile::link(outside, lib.scans() + "/linked"));
    // Read before the first start, because the recovered entry takes its creation time from this
    // file.
    const QDateTime redactedTime = QFileInfo(lib.entryFile("onlyred", "redacted.pdf")).lastModified();

    {
        auto first = lib.start();
        QVERIFY(!first->indexTrusted());
        QStringList ids;
        for (const auto &doc : first->documents())
            ids << doc->id;
        ids.sort();
        QCOMPARE(ids, QStringList({"broken", "onlyred", "withorig"}));
        const auto find = [&](const QString &id) {
            for (const auto &doc : first->documents())
                if (doc->id == id)
                    return doc;
            return LibraryService::Entry();
        };
        const auto onlyRed = find("onlyred");
        QCOMPARE(onlyRed->status, DocumentStatus::redacted);
        QCOMPARE(onlyRed->redactedFilePath, std::optional<QString>("scans/onlyred/redacted.pdf"));
        // The path of the original is filled in although no such file exists. Whether there is one
        // has to be asked with hasOriginal, which returns false here.
        QCOMPARE(onlyRed->originalFilePath, QStringLiteral("scans/onlyred/original.pdf"));
        QVERIFY(!first->hasOriginal(*onlyRed));
        QCOMPARE(onlyRed->pageCount, 2);
        // A recovered creation time is local and so has no trailing Z, while updatedAt is in UTC.
        // Both forms have to survive the index.
        QVERIFY(!onlyRed->createdAt.toIsoString().endsWith('Z'));
        QCOMPARE(onlyRed->createdAt.toDateTime(), redactedTime);
        QVERIFY(onlyRed->updatedAt.isUtc());
        // The missing thumbnail was drawn from the redacted PDF. A Letter page of 8.5 by 11 inches
        // at a width of 150 is 150 × 11 / 8.5 = 194.1 high, so 194.
        QCOMPARE(QImageReader(lib.entryFile("onlyred", "thumbnail.jpg")).size(), QSize(150, 194));
        QCOMPARE(find("withorig")->status, DocumentStatus::notRedacted);
        QCOMPARE(find("withorig")->pageCount, 3);
        // These bytes are no image, but an existing thumbnail is left alone and not drawn again.
        QCOMPARE(readAll(lib.entryFile("withorig", "thumbnail.jpg")), QByteArray("keep"));
        QCOMPARE(find("broken")->pageCount, 1);
        QCOMPARE(foldersIn(lib.scans()), QStringList({"broken", "linked", "nopdf", "onlyred", "withorig"}));
        // Newest first: "broken" was written last.
        QVERIFY(first->documents()[0]->createdAt.microsecondsSinceEpoch() >=
                first->documents()[2]->createdAt.microsecondsSinceEpoch());
    }

    auto second = lib.start();
    QVERIFY(second->indexTrusted());
    QCOMPARE(second->documents().size(), 3);
    QCOMPARE(foldersIn(lib.scans()), QStringList({"broken", "onlyred", "withorig"}));
    // The sweep takes folders and links under scans; a plain file lying there stays.
    QVERIFY(QFileInfo(lib.scans() + "/loose.pdf").isFile());
    QVERIFY(QFileInfo(outside + "/original.pdf").isFile());
    QVERIFY(!QFileInfo(lib.scans() + "/linked").isSymLink());
    // The local creation time reads back as it was written.
    QCOMPARE(LibraryIndexCodec::encode({*second->documents()[0], *second->documents()[1], *second->documents()[2]}),
             lib.readIndex());
}

void LibraryStorageTest::indexWritesKilledMidWayAreSweptOnceTheirWriterIsGone()
{
    LibraryFixture lib;
    lib.makeEntryFolder(QStringLiteral("e1"), {{"original.pdf", letterPdf()}});
    const QByteArray index = "[" + validEntry(QStringLiteral("e1"), QStringLiteral("Mine"), "2026-01-01T00:00:00.000Z") + "]";
    lib.writeIndex(index);
    const QDir root(lib.root());
    // Left by an earlier writer that was killed, and files that only look alike.
    writeAll(root.filePath(QStringLiteral("index.json.tmp-4000000-7")), "[{\"title\":\"Deleted long ago\"}]");
    writeAll(root.filePath(QStringLiteral("index.json.broken-20260101T000000Z")), "kept");
    writeAll(root.filePath(QStringLiteral("notes.tmp-1-1")), "kept");
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("index.json.tmp-folder"))));

    // A writer in the middle of its write keeps its file, and every other one stays too.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(QUENDRAL_LIBRARY_WRITER), {QStringLiteral("hold"), lib.root()});
    // The helper reports once it holds its temporary file. Without this wait the service could
    // start before the file exists, and the test would pass without checking anything.
    QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("holding"));
    const QString held = QStringLiteral("index.json.tmp-%1-1").arg(writer.processId());
    QStringList before{QStringLiteral("index.json.tmp-4000000-7"), held};
    // The listing comes sorted by name and the process id is not known beforehand. Names compare
    // as text, so id 12345 comes before 4000000 but 512 comes after it.
    before.sort();
    QCOMPARE(root.entryList({QStringLiteral("index.json.tmp-*")}, QDir::Files), before);
    {
        auto service = lib.start();
        QVERIFY(service->initialized());
        QCOMPARE(root.entryList({QStringLiteral("index.json.tmp-*")}, QDir::Files), before);
    }

    // Killed mid-write: at the next start neither file is left.
    writer.kill();
    // The process must be gone before the next start, or its file could still count as being
    // written and be kept.
    QVERIFY(writer.waitForFinished(60000));
    auto service = lib.start();
    QVERIFY(service->indexTrusted());
    QCOMPARE(service->documents().size(), 1);
    QCOMPARE(root.entryList({QStringLiteral("index.json.tmp-*")}, QDir::Files), QStringList());
    QCOMPARE(lib.readIndex(), index);
    QCOMPARE(readAll(root.filePath(QStringLiteral("index.json.broken-20260101T000000Z"))), QByteArray("kept"));
    QCOMPARE(readAll(root.filePath(QStringLiteral("notes.tmp-1-1"))), QByteArray("kept"));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("index.json.tmp-folder"))).isDir());
}

void LibraryStorageTest::aFailedRebuildLeavesTheLibraryUntouched()
{
    LibraryFixture lib;
    lib.makeEntryFolder(QStringLiteral("e1"), {{"original.pdf", letterPdf()}});
    lib.makeEntryFolder(QStringLiteral("e2"), {{"notes.txt", "x"}});
    lib.writeIndex("[oops");
    // The broken index forces a rebuild, which has to list the folders, and this switch makes that
    // listing fail.
    lib.fileSystem.failList = true;

    auto service = lib.makeService();
    try {
        await(service->init());
        QFAIL("init succeeded although listing fails");
    } catch (const LibraryException &e) {
        QCOMPARE(e.message(), QStringLiteral("listing refused by the test"));
    }
    QVERIFY(!service->initialized());
    QVERIFY(service->documents().isEmpty());
    // The old index must still be there after the failure. Had an empty one been written, the next
    // start would trust it and sweep e1 with its document.
    QCOMPARE(lib.readIndex(), QByteArray("[oops"));
    QCOMPARE(foldersIn(lib.scans()), QStringList({"e1", "e2"}));
    try {
        await(service->rename(QStringLiteral("e1"), QStringLiteral("x")));
        QFAIL("rename ran before init");
    } catch (const LibraryException &e) {
        QCOMPARE(e.message(), LibraryService::notInitializedMessage);
    }

    // The Library list retries init; now the listing works.
    lib.fileSystem.failList = false;
    // Runs on the same service object, so a failed init must leave nothing behind that blocks or
    // distorts a second one. The single document is e1, as e2 holds no PDF.
    await(service->init());
    QVERIFY(service->initialized());
    QCOMPARE(service->documents().size(), 1);
}

void LibraryStorageTest::deleteRefusesIdsThatLeaveTheLibrary_data()
{
    QTest::addColumn<QString>("id");
    // Joined to the scans folder, ".." names the library itself and "../.." the folder above it,
    // while "." and the empty id name scans with the entries in it. The backslash row would climb
    // out as well if it were turned into slashes.
    QTest::newRow("parent") << "..";
    QTest::newRow("grandparent") << "../..";
    QTest::newRow("current") << ".";
    QTest::newRow("empty") << "";
    QTest::newRow("backslash parent") << "..\\..";
}

void LibraryStorageTest::deleteRefusesIdsThatLeaveTheLibrary()
{
    QFETCH(QString, id);
    LibraryFixture lib;
    const QString sentinel = lib.writeFile("sentinel.txt", "keep");
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, std::nullopt, "Doc"));
    // With the index gone, a write of any kind would bring it back. That lets the check below show
    // that the refused delete wrote nothing, and the call itself must not throw.
    QFile::remove(lib.indexPath());
    await(service->deleteDocument(id));
    QVERIFY(QFileInfo(sentinel).isFile());
    QVERIFY(QFileInfo(lib.entryFile(entry->id, "")).isDir());
    QVERIFY(!QFileInfo::exists(lib.indexPath()));
    QCOMPARE(service->documents().size(), 1);
}

void LibraryStorageTest::resolveNamesOnlyFilesInsideTheRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // relative to the root; "-" names nothing
    QTest::newRow("entry file") << "scans/e1/original.pdf" << "scans/e1/original.pdf";
    QTest::newRow("backslashes") << "scans\\e1\\original.pdf" << "scans/e1/original.pdf";
    QTest::newRow("absolute") << "/etc/passwd" << "-";
    QTest::newRow("drive letter") << "C:\\Users\\x.pdf" << "-";
    QTest::newRow("climbs out") << "../x" << "-";
    // One step down and two up ends above the root, so looking at the first part of the path is
    // not enough.
    QTest::newRow("climbs out midway") << "scans/../../x" << "-";
    QTest::newRow("empty") << "" << "-";
    // The path has no ".." and looks as if it were inside. The way out shows only when the link is
    // resolved.
    QTest::newRow("through a link out") << "scans/linked/original.pdf" << "-";
}

void LibraryStorageTest::resolveNamesOnlyFilesInsideTheRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    LibraryFixture lib;
    // This service is not started. Until init has run there is no root, and resolve gives an empty
    // string even for a good path.
    const auto unset = lib.makeService();
    QCOMPARE(unset->resolve(QStringLiteral("scans/e1/original.pdf")), QString());
    lib.makeEntryFolder(QStringLiteral("e1"), {{"original.pdf", letterPdf()}});
    const QString outside = lib.appSupport() + "/outside";
    QDir().mkpath(outside);
    writeAll(outside + "/original.pdf", "secret");
    lib.writeIndex("[" + validEntry("e1", "T", "2026-01-01T00:00:00.000Z") + "]");
    auto service = lib.start();
    // Made after the start, whose sweep would remove it.
    QVERIFY(QFile::link(outside, lib.scans() + "/linked"));
    QCOMPARE(service->resolve(path), expected == "-" ? QString() : lib.root() + "/" + expected);
}

void LibraryStorageTest::idsHashTheTimeAndNeverCollide()
{
    // 1767225600000 milliseconds is the start of 2026 in UTC, the time the clock is set to below,
    // so both ids made there begin with this group.
    QCOMPARE(LibraryService::_idGroupForTime(1767225600000), QStringLiteral("0afffe15"));
    QCOMPARE(LibraryService::_idGroupForTime(1772723220000), QStringLiteral("3d62a836"));
    // Zero stays zero and is padded to eight digits, so the group has a fixed width.
    QCOMPARE(LibraryService::_idGroupForTime(0), QStringLiteral("00000000"));

    LibraryFixture lib;
    lib.clock.current = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);
    // 0x40000005 is 5 in 30 bits; 0 and 0x40000000 are redrawn; 9 names a leftover folder.
    lib.randomValues = {0x40000005, 0, 0x40000000, 5, 9, 0xC0000009, 7};
    lib.writeIndex("[]");
    auto service = lib.start();
    // Made after the start, since the sweep under the trusted empty index would have removed it.
    lib.makeEntryFolder(QStringLiteral("0afffe15-00000009"), {});
    const auto a = await(service->createDocument(1, std::nullopt, std::nullopt, "A"));
    // The draws 0 and 0x40000000 are both 0 in 30 bits and are passed over, 5 belongs to A, and 9
    // and 0xC0000009 both give 9, whose folder exists. That leaves 7.
    const auto b = await(service->createDocument(1, std::nullopt, std::nullopt, "B"));
    QCOMPARE(a->id, QStringLiteral("0afffe15-00000005"));
    QCOMPARE(b->id, QStringLiteral("0afffe15-00000007"));
    QVERIFY(QFileInfo(lib.entryFile(b->id, "")).isDir());
    QCOMPARE(QFileInfo(lib.entryFile(b->id, "")).permissions() & 0x0077, 0);
}

void LibraryStorageTest::aFailedRenameKeepsTheIndexWhole()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, std::nullopt, "Before"));
    const QByteArray saved = lib.readIndex();

    // This makes the renaming of files fail, not that of entries: the step that puts a newly
    // written index in the place of the old one.
    lib.fileSystem.failRename = true;
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service->rename(entry->id, "After")));
    QCOMPARE(lib.readIndex(), saved);
    // The new title stays in memory although the call threw. Memory and file differ until the next
    // write succeeds, and sharing the entry below writes both changes at once.
    QCOMPARE(entry->title, QStringLiteral("After"));

    lib.fileSystem.failRename = false;
    await(service->markShared(entry->id));
    const auto written = LibraryIndexCodec::decode(lib.readIndex());
    QCOMPARE(written[0].title, QStringLiteral("After"));
    QVERIFY(written[0].lastSharedAt.has_value());
}

void LibraryStorageTest::operationsRunInCallOrder()
{
    LibraryFixture lib;
    auto service = lib.start();
    const QString page = lib.writeFile("page.png", encodedImage(QSize(800, 1000), "png"));
    QStringList images;
    for (int i = 0; i < 6; ++i)
        images << page;

    // Started together, as a scan and a Clear all might be; neither awaits the other.
    QCoro::Task<LibraryService::Entry> create = service->createDocument(6, images, std::nullopt, "Scan");
    QCoro::Task<int> clear = service->deleteAllDocuments();
    QCoro::Task<> rename = service->rename(QStringLiteral("none"), "x");
    const auto entry = await(std::move(create));
    // The result counts folders that could not be removed, not documents deleted, so 0 means that
    // the clearing succeeded.
    QCOMPARE(await(std::move(clear)), 0);
    await(std::move(rename));

    // As if run in order: the entry was made whole, then cleared with its folder.
    QVERIFY(service->documents().isEmpty());
    QCOMPARE(foldersIn(lib.scans()), QStringList());
    QCOMPARE(lib.readIndex(), QByteArray("[]"));
    // The entry is no longer in the library, but the caller's pointer keeps it alive and readable.
    QCOMPARE(entry->pageCount, 6);
}

void LibraryStorageTest::deleteAllCountsFolderFailures()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto a = await(service->createDocument(1, std::nullopt, std::nullopt, "A"));
    const auto b = await(service->createDocument(1, std::nullopt, std::nullopt, "B"));
    // A folder without an entry, to show that deleting everything goes by the folders on disk and
    // not just by the index.
    lib.makeEntryFolder(QStringLiteral("stray"), {});
    lib.fileSystem.failRemove = {a->id};

    QCOMPARE(await(service->deleteAllDocuments()), 1);
    QVERIFY(service->documents().isEmpty());
    QVERIFY(service->indexTrusted());
    QCOMPARE(lib.readIndex(), QByteArray("[]"));
    // The entry of A is gone although its folder could not be removed. One failure must neither
    // stop the other folders from going nor keep the index from being emptied.
    QCOMPARE(foldersIn(lib.scans()), QStringList({a->id}));
    Q_UNUSED(b);
}

void LibraryStorageTest::twoProcessesOnOneLibraryKeepEachOthersDocuments()
{
    LibraryFixture lib;
    const QString source = lib.writeFile(QStringLiteral("scan.pdf"), letterPdf());
    // Both have read the library before either imports anything.
    constexpr int perWriter = 4;
    // Held by shared pointer because a QProcess cannot be copied, which QList needs of its
    // elements.
    QList<std::shared_ptr<QProcess>> writers;
    for (const QString &prefix : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto writer = std::make_shared<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QStringLiteral(QUENDRAL_LIBRARY_WRITER),
                      {QStringLiteral("create"), lib.root(), source, QString::number(perWriter), prefix});
        writers.append(writer);
    }
    for (const auto &writer : writers) {
        QVERIFY(writer->waitForReadyRead(60000));
        QCOMPARE(writer->readLine().trimmed(), QByteArray("ready"));
    }
    // Both are released before either is waited for, so their imports overlap. Waiting inside this
    // loop would run them one after the other and hide lost updates.
    for (const auto &writer : writers)
        writer->write("go\n");
    for (const auto &writer : writers) {
        QVERIFY(writer->waitForFinished(120000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }

    QStringList titles;
    auto service = lib.start();
    QVERIFY(service->indexTrusted());
    for (const auto &doc : service->documents()) {
        titles.append(doc->title);
        QVERIFY2(service->hasOriginal(*doc), qPrintable(doc->title));
    }
    titles.sort();
    // Each writer started from an index without the other's entries. If one wrote back just what
    // it had in memory, titles of the other would be missing here.
    QCOMPARE(titles, QStringList({"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3"}));
    QCOMPARE(foldersIn(lib.scans()).size(), 2 * perWriter);
    // No writer's temporary index is left behind.
    QCOMPARE(QDir(lib.root()).entryList({QStringLiteral("index.json*")}, QDir::Files), QStringList{"index.json"});
    // The next start trusts that index and sweeps nothing of either.
    service.reset();
    QCOMPARE(lib.start()->documents().size(), 2 * perWriter);
    QCOMPARE(foldersIn(lib.scans()).size(), 2 * perWriter);
}

void LibraryStorageTest::noSweepTakesAFolderAnotherProcessIsFilling()
{
    LibraryFixture lib;
    // An empty but valid index is trusted, so the sweep does run. Without it the folder would be
    // kept for the wrong reason.
    lib.writeIndex("[]");
    const QString folder = QDir(lib.scans()).filePath(QStringLiteral("filling"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(QUENDRAL_LIBRARY_WRITER), {QStringLiteral("fill"), folder});
    QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("filling"));

    auto service = lib.start();
    QVERIFY(service->indexTrusted());
    QCOMPARE(foldersIn(lib.scans()), QStringList{"filling"});

    // Once its writer is gone without an entry, the folder is an orphan like any other.
    writer.closeWriteChannel();
    QVERIFY(writer.waitForFinished(60000));
    // Needed before the assignment, which would otherwise start the new service while the old one
    // still exists.
    service.reset();
    service = lib.start();
    QCOMPARE(foldersIn(lib.scans()), QStringList());
}
