/*
 * Runs LibraryService on real folders and checks three views of a change: the entry objects in
 * memory, the files under scans, and the index read back through LibraryIndexCodec. Each test
 * builds its own LibraryFixture, which supplies the folders, input files and a settable clock, and
 * in most cases takes a running service from start. The calls are asynchronous, so await waits for
 * each one and passes on its exception. Entries handed out are live, so tests copy them by value
 * before a step whose effect they compare. Some tests delete the index first, so that its presence
 * afterwards tells whether a call saved it.
 */
#include "tst_library_service.h"

#include "await.h"
#include "library_fixture.h"

#include "services/library/library_index_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

// The mask holds the read, write and execute bits of group and others. The path is private when
// none of them is set; the owner's own bits are not looked at.
bool isPrivate(const QString &path) { return (QFileInfo(path).permissions() & 0x0077) == 0; }

// An unreadable or missing picture gives an invalid size, so a thumbnail that was not drawn fails
// the comparison with a real size.
QSize imageSize(const QString &path) { return QImageReader(path).size(); }

} // namespace

void LibraryServiceTest::nothingWorksBeforeInit()
{
    LibraryFixture lib;
    // makeService, unlike start, leaves the service uninitialized, which is the state under test
    // here.
    auto service = lib.makeService();
    QVERIFY(service->documents().isEmpty());
    QVERIFY(!service->initialized());
    try {
        await(service->createDocument(1, std::nullopt, std::nullopt, "x"));
        QFAIL("createDocument ran before init");
    } catch (const LibraryException &e) {
        QCOMPARE(e.message(), QStringLiteral("LibraryService not initialized. Call init() first."));
    }
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service->deleteAllDocuments()));
    // The refused calls must not have created the library folder either.
    QVERIFY(!QFileInfo::exists(lib.root()));
}

void LibraryServiceTest::createCopiesTheSourceAndDrawsAThumbnail()
{
    LibraryFixture lib;
    // The 5 milliseconds test the padding: the index form needs three digits, so they must appear
    // as .005 in the text below.
    lib.clock.current = QDateTime(QDate(2026, 3, 5), QTime(14, 27, 0, 5), Qt::UTC);
    auto service = lib.start();
    const QByteArray pdf = letterPdf(2);
    const QString source = lib.writeFile("tax return.pdf", pdf);

    const auto entry = await(service->createDocument(2, std::nullopt, source, "tax return"));
    QCOMPARE(entry->title, QStringLiteral("tax return"));
    QCOMPARE(entry->pageCount, 2);
    QCOMPARE(entry->status, DocumentStatus::notRedacted);
    QCOMPARE(entry->createdAt.toIsoString(), QStringLiteral("2026-03-05T14:27:00.005Z"));
    QCOMPARE(entry->updatedAt, entry->createdAt);
    // The entry stores paths relative to the library, starting at scans, while entryFile gives the
    // place on disk.
    QCOMPARE(entry->originalFilePath, "scans/" + entry->id + "/original.pdf");
    QCOMPARE(entry->thumbnailPath, "scans/" + entry->id + "/thumbnail.jpg");
    QCOMPARE(entry->redactedFilePath, std::nullopt);
    QCOMPARE(entry->lastSharedAt, std::nullopt);
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{8}$").match(entry->id).hasMatch());

    const QString original = lib.entryFile(entry->id, "original.pdf");
    QCOMPARE(readAll(original), pdf);
    QVERIFY(service->hasOriginal(*entry));
    // The thumbnail is 150 pixels wide and keeps the page's shape: for Letter, 150 * 792 / 612 is
    // about 194.
    QCOMPARE(imageSize(lib.entryFile(entry->id, "thumbnail.jpg")), QSize(150, 194));
    QVERIFY(isPrivate(original));
    QVERIFY(isPrivate(lib.entryFile(entry->id, "thumbnail.jpg")));
    QVERIFY(isPrivate(lib.indexPath()));
    // An empty file name stands for the entry's folder itself, which must be as private as the
    // files in it.
    QVERIFY(isPrivate(lib.entryFile(entry->id, "")));
    // What was saved must decode to exactly the entry held in memory, with no field lost or
    // changed on the way.
    QCOMPARE(LibraryIndexCodec::decode(lib.readIndex()), QList<LibraryDocument>({*entry}));
    QCOMPARE(service->documents().first(), entry);
}

void LibraryServiceTest::createWithoutAnyInputWritesNoOriginal_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::newRow("no image list") << false;
    QTest::newRow("an empty image list") << true;
}

void LibraryServiceTest::createWithoutAnyInputWritesNoOriginal()
{
    QFETCH(bool, emptyList);
    LibraryFixture lib;
    auto service = lib.start();
    // The two rows differ only here: an optional without a value, and one that holds an empty
    // list. Both must count as no input.
    const auto images = emptyList ? std::optional<QStringList>(QStringList()) : std::nullopt;
    const auto entry = await(service->createDocument(1, images, std::nullopt, "Nothing"));
    QVERIFY(QFileInfo(lib.entryFile(entry->id, "")).isDir());
    // With nothing to draw from there is no thumbnail either, so the folder exists but holds no
    // files.
    QCOMPARE(QDir(lib.entryFile(entry->id, "")).entryList(QDir::Files), QStringList());
    QVERIFY(!service->hasOriginal(*entry));
    QCOMPARE(service->documents().size(), 1);
    // No entry of no pages: the index would refuse it at the next start.
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service->createDocument(0, images, std::nullopt, "None")));
    QCOMPARE(service->documents().size(), 1);
}

void LibraryServiceTest::createFailsOnBadPageImagesAndAddsNoEntry_data()
{
    // Holds the bytes of the second page. An empty value means that the file is not written at
    // all, which gives the missing file row.
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("BMP") << encodedImage(QSize(20, 20), "bmp");
    QTest::newRow("text") << QByteArray("hello");
    // Starts with the bytes of a JPEG, so a look at the first bytes alone would accept it; only
    // decoding shows that there is no image. The length is 4 marker bytes plus 7 letters.
    QTest::newRow("JPEG marker, no image") << QByteArray("\xFF\xD8\xFF\xE0garbage", 11);
}

void LibraryServiceTest::createFailsOnBadPageImagesAndAddsNoEntry()
{
    QFETCH(QByteArray, second);
    LibraryFixture lib;
    auto service = lib.start();
    // The first page is good, so the failure comes from the second, when work on the document may
    // already have begun.
    const QString good = lib.writeFile("p1.jpg", encodedImage(QSize(100, 100), "jpeg"));
    const QString bad = second.isEmpty() ? lib.appSupport() + "/missing.png" : lib.writeFile("p2.img", second);
    // Removed so that any save during the failed call would show as a new file; the check below
    // expects none.
    QFile::remove(lib.indexPath());

    // Takes any standard exception, since the rows fail for different reasons and the test fixes
    // only the outcome, not the type.
    QVERIFY_THROWS_EXCEPTION(std::exception, await(service->createDocument(2, QStringList{good, bad}, std::nullopt, "x")));
    QVERIFY(service->documents().isEmpty());
    QVERIFY(!QFileInfo::exists(lib.indexPath()));
    // An entry folder may stay behind after the failure, but it must not hold an original.
    for (const QString &folder : QDir(lib.scans()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(!QFileInfo::exists(lib.entryFile(folder, "original.pdf")));
}

void LibraryServiceTest::secondExportReplacesTheRedactedFile()
{
    LibraryFixture lib;
    auto service = lib.start();
    // The original is A4 and the exports are Letter, so the height of the thumbnail tells which
    // file it was drawn from: about 212 for A4, 194 for Letter.
    const auto entry = await(service->createDocument(1, std::nullopt, lib.writeFile("in.pdf", a4Pdf()), "Doc"));
    QCOMPARE(imageSize(lib.entryFile(entry->id, "thumbnail.jpg")), QSize(150, 212));

    const QByteArray first = letterPdf(1);
    const QByteArray second = letterPdf(2);
    // Moves the clock on from the creation time, so that the updatedAt check cannot pass with the
    // old value.
    lib.clock.current = lib.clock.current.addSecs(60);
    await(service->updateWithRedaction(entry->id, lib.writeFile("first.pdf", first)));
    QCOMPARE(entry->status, DocumentStatus::redacted);
    QCOMPARE(entry->redactedFilePath, std::optional<QString>("scans/" + entry->id + "/redacted.pdf"));
    QCOMPARE(entry->updatedAt, LibraryTime::utc(lib.clock.current));
    // The thumbnail now shows the redacted Letter page, not the A4 original.
    QCOMPARE(imageSize(lib.entryFile(entry->id, "thumbnail.jpg")), QSize(150, 194));

    // The second export has two pages and the first one, so their bytes differ and a file that was
    // not replaced would be noticed.
    await(service->updateWithRedaction(entry->id, lib.writeFile("second.pdf", second)));
    QCOMPARE(readAll(lib.entryFile(entry->id, "redacted.pdf")), second);
    QVERIFY(isPrivate(lib.entryFile(entry->id, "redacted.pdf")));
    QCOMPARE(LibraryIndexCodec::decode(lib.readIndex()).first(), *entry);
}

void LibraryServiceTest::anUnredactedCopyKeepsFileAndStatus()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, lib.writeFile("in.pdf", letterPdf()), "Doc"));
    const QByteArray redacted = letterPdf(2);
    await(service->updateWithRedaction(entry->id, lib.writeFile("r.pdf", redacted)));
    // A copy by value. The entry itself changes with the next call and could not serve as the
    // earlier state.
    const LibraryDocument before = *entry;

    lib.clock.current = lib.clock.current.addSecs(5);
    // The last argument marks the export as an unredacted copy. Its three pages differ from the
    // two of the stored file, so overwriting that file would show.
    await(service->updateWithRedaction(entry->id, lib.writeFile("copy.pdf", letterPdf(3)), true));
    QCOMPARE(readAll(lib.entryFile(entry->id, "redacted.pdf")), redacted);
    // The time of change is the one field that may differ, in memory and in the index alike.
    LibraryDocument expected = before;
    expected.updatedAt = LibraryTime::utc(lib.clock.current);
    QCOMPARE(*entry, expected);
    QCOMPARE(LibraryIndexCodec::decode(lib.readIndex()).first(), expected);

    // The first export recorded as an unredacted copy leaves no redacted file either.
    const auto fresh = await(service->createDocument(1, std::nullopt, lib.writeFile("in2.pdf", letterPdf(4)), "New"));
    await(service->updateWithRedaction(fresh->id, lib.writeFile("copy2.pdf", letterPdf()), true));
    QCOMPARE(fresh->status, DocumentStatus::notRedacted);
    QCOMPARE(fresh->redactedFilePath, std::nullopt);
    QVERIFY(!QFileInfo::exists(lib.entryFile(fresh->id, "redacted.pdf")));
}

void LibraryServiceTest::aFailedCopyKeepsTheEarlierExport()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, lib.writeFile("in.pdf", letterPdf()), "Doc"));
    const QByteArray redacted = letterPdf(2);
    await(service->updateWithRedaction(entry->id, lib.writeFile("r.pdf", redacted)));
    const LibraryDocument before = *entry;
    const QByteArray index = lib.readIndex();

    // The clock moves so that an updatedAt set before the copy failed would differ from the saved
    // state and be caught.
    lib.clock.current = lib.clock.current.addSecs(5);
    QVERIFY_THROWS_EXCEPTION(LibraryException,
                             await(service->updateWithRedaction(entry->id, lib.appSupport() + "/gone.pdf")));
    // File, entry and index must all be as before, so a failed export can simply be tried again.
    QCOMPARE(readAll(lib.entryFile(entry->id, "redacted.pdf")), redacted);
    QCOMPARE(*entry, before);
    QCOMPARE(lib.readIndex(), index);

    // A source file that cannot be copied fails createDocument before any entry exists.
    QVERIFY_THROWS_EXCEPTION(LibraryException,
                             await(service->createDocument(1, std::nullopt, lib.appSupport() + "/gone.pdf", "x")));
    QCOMPARE(service->documents().size(), 1);
}

void LibraryServiceTest::deletingTheOriginalMarksExported()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, lib.writeFile("in.pdf", letterPdf()), "Doc"));
    await(service->updateWithRedaction(entry->id, lib.writeFile("r.pdf", letterPdf())));
    // Put there by hand to show that the redaction data is deleted together with the original,
    // while the redacted PDF stays.
    writeAll(lib.entryFile(entry->id, "redactions.json"), "{}");

    await(service->deleteOriginalAfterExport(entry->id));
    QCOMPARE(entry->status, DocumentStatus::exported);
    // The path stays in the entry although the file is gone, so callers must ask hasOriginal and
    // not judge by the path.
    QCOMPARE(entry->originalFilePath, "scans/" + entry->id + "/original.pdf");
    QVERIFY(!service->hasOriginal(*entry));
    QVERIFY(!QFileInfo::exists(lib.entryFile(entry->id, "redactions.json")));
    QVERIFY(QFileInfo::exists(lib.entryFile(entry->id, "redacted.pdf")));

    // Each step sets its status without looking at the old one; a missing original is fine.
    await(service->updateWithRedaction(entry->id, lib.writeFile("r2.pdf", letterPdf())));
    QCOMPARE(entry->status, DocumentStatus::redacted);
    await(service->deleteOriginalAfterExport(entry->id));
    QCOMPARE(entry->status, DocumentStatus::exported);
}

void LibraryServiceTest::originalStaysUnlessTheCopyHoldsEveryPage()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(3, std::nullopt, lib.writeFile("in.pdf", letterPdf(3)), "Doc"));
    // An export with fewer pages than the original is accepted as such: the entry becomes redacted
    // and records 1 page against its own 3. Only deleting the original depends on the two counts.
    await(service->updateWithRedaction(entry->id, lib.writeFile("r.pdf", letterPdf(1))));
    // The entry tells what its redacted PDF holds, read back from the index too.
    QCOMPARE(entry->redactedPageCount, std::optional<int>(1));
    QCOMPARE(LibraryIndexCodec::decode(lib.readIndex()).first(), *entry);
    const QByteArray index = lib.readIndex();

    // With 1 of 3 pages in the copy, deleting would lose two pages for good, so the call must
    // throw and leave file, status and index alone.
    QVERIFY_THROWS_EXCEPTION(LibraryException, await(service->deleteOriginalAfterExport(entry->id)));
    QVERIFY(service->hasOriginal(*entry));
    QCOMPARE(entry->status, DocumentStatus::redacted);
    QCOMPARE(entry->pageCount, 3);
    QCOMPARE(lib.readIndex(), index);

    // With a copy of every page it goes.
    await(service->updateWithRedaction(entry->id, lib.writeFile("r3.pdf", letterPdf(3))));
    QCOMPARE(entry->redactedPageCount, std::optional<int>(3));
    await(service->deleteOriginalAfterExport(entry->id));
    QVERIFY(!service->hasOriginal(*entry));
    QCOMPARE(entry->status, DocumentStatus::exported);
}

void LibraryServiceTest::unknownIdsChangeAndWriteNothing()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, std::nullopt, "Doc"));
    const LibraryDocument before = *entry;
    // With the index gone, any call below that saved it would bring the file back.
    QFile::remove(lib.indexPath());
    const QString pdf = lib.writeFile("r.pdf", letterPdf());

    // An unknown id is no error for these calls: they finish without throwing and without effect.
    await(service->rename("nope", "x"));
    await(service->markShared("nope"));
    await(service->updateWithRedaction("nope", pdf));
    await(service->deleteOriginalAfterExport("nope"));
    // As a folder name this id would lead out of scans to its parent, so it must be treated like
    // any other unknown id.
    await(service->updateWithRedaction("..", pdf));
    QVERIFY(!QFileInfo::exists(lib.indexPath()));
    QCOMPARE(*entry, before);
    QCOMPARE(service->documents().size(), 1);
}

void LibraryServiceTest::deleteDocumentOfAnUnknownIdStillDeletesItsFolder()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, std::nullopt, "Doc"));
    // A folder on disk that no entry in the index refers to.
    lib.makeEntryFolder(QStringLiteral("leftover"), {{"original.pdf", "x"}});
    const QByteArray index = lib.readIndex();
    // Deleting saves the index even for an unknown id, unlike the calls that change an entry. The
    // file removed here must therefore come back with the same bytes.
    QFile::remove(lib.indexPath());

    await(service->deleteDocument("leftover"));
    QCOMPARE(lib.readIndex(), index);
    QVERIFY(!QFileInfo::exists(lib.scans() + "/leftover"));
    // A plain file directly in scans is not an entry folder, so an id that matches its name must
    // not delete it.
    writeAll(lib.scans() + "/loose", "x");
    await(service->deleteDocument("loose"));
    QVERIFY(QFileInfo(lib.scans() + "/loose").isFile());

    await(service->deleteDocument(entry->id));
    QVERIFY(service->documents().isEmpty());
    // Deleting the last entry leaves an empty list in the index, not a missing file.
    QCOMPARE(lib.readIndex(), QByteArray("[]"));
    QVERIFY(!QFileInfo::exists(lib.entryFile(entry->id, "")));
}

void LibraryServiceTest::deleteAllOnAnEmptyLibraryClearsEveryFolder()
{
    LibraryFixture lib;
    // These folders exist before the service starts and no index lists them, so it begins with no
    // entries and an index it does not trust.
    lib.makeEntryFolder(QStringLiteral("a"), {{"notes.txt", "x"}});
    lib.makeEntryFolder(QStringLiteral("b"), {});
    writeAll(lib.scans() + "/loose.txt", "x");
    auto service = lib.start();
    QVERIFY(!service->indexTrusted());
    // The result counts entries, not folders: it is 0 although two folders are removed.
    QCOMPARE(await(service->deleteAllDocuments()), 0);
    // Once the folders are cleared, the empty index matches what is on disk, and the service
    // trusts it again.
    QVERIFY(service->indexTrusted());
    QCOMPARE(lib.readIndex(), QByteArray("[]"));
    QCOMPARE(QDir(lib.scans()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"loose.txt"}));
}

void LibraryServiceTest::markSharedSetsBothTimesAlike()
{
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, std::nullopt, "Doc"));
    lib.clock.current = lib.clock.current.addMSecs(1234);
    await(service->markShared(entry->id));
    QCOMPARE(entry->lastSharedAt, std::optional<LibraryTime>(entry->updatedAt));
    QCOMPARE(entry->updatedAt, LibraryTime::utc(lib.clock.current));
    // Guards the checks above: they would mean little if the clock had not moved since the entry
    // was created.
    QVERIFY(entry->updatedAt != entry->createdAt);
}

void LibraryServiceTest::handedOutEntriesSeeChanges()
{
    LibraryFixture lib;
    auto service = lib.start();
    await(service->createDocument(1, std::nullopt, std::nullopt, "Old"));
    // The list is a copy, but its elements refer to the service's own entries, so the rename below
    // shows through it.
    const QList<LibraryService::Entry> held = service->documents();
    await(service->rename(held[0]->id, "New"));
    QCOMPARE(held[0]->title, QStringLiteral("New"));
    await(service->createDocument(1, std::nullopt, std::nullopt, "Second"));
    // A copy taken at the call: later entries do not appear in it.
    QCOMPARE(held.size(), 1);
    QCOMPARE(service->documents().size(), 2);
    // Newest first: the entry added last stands at index 0, and the older one moves down.
    QCOMPARE(service->documents()[0]->title, QStringLiteral("Second"));

    service->setActiveDocumentId(held[0]->id);
    QCOMPARE(service->activeDocumentId(), std::optional<QString>(held[0]->id));
}

void LibraryServiceTest::theSameContentIsOneEntry_data()
{
    QTest::addColumn<QString>("kind");
    // Tells whether opening the second input must lead back to the first entry.
    QTest::addColumn<bool>("same");
    QTest::newRow("a PDF opened again from another path") << QStringLiteral("pdf") << true;
    QTest::newRow("page images opened again") << QStringLiteral("images") << true;
    QTest::newRow("a PDF with other bytes") << QStringLiteral("other pdf") << false;
    QTest::newRow("the same images in another order") << QStringLiteral("reordered") << false;
}

void LibraryServiceTest::theSameContentIsOneEntry()
{
    QFETCH(QString, kind);
    QFETCH(bool, same);
    LibraryFixture lib;
    auto service = lib.start();
    const QByteArray bytes = letterPdf(2);
    const QString pdf = lib.writeFile("letter.pdf", bytes);
    // The colours make the two pages differ in their bytes. With equal pages, a changed order
    // could not be told apart.
    const QString a = lib.writeFile("a.png", encodedImage(QSize(60, 80), "PNG", Qt::red));
    const QString b = lib.writeFile("b.png", encodedImage(QSize(60, 80), "PNG", Qt::blue));
    const bool images = kind == QLatin1String("images") || kind == QLatin1String("reordered");
    // Uses only one of its two arguments: the pages for the image rows, the source for the PDF
    // rows. The reordered row, for example, creates from a, b and then from b, a, and must end
    // with two entries.
    const auto create = [&](const QStringList &pages, const QString &source) {
        return images ? await(service->createDocument(int(pages.size()), pages, std::nullopt, "Scan"))
                      : await(service->createDocument(2, std::nullopt, source, "Letter"));
    };
    const auto first = create({a, b}, pdf);
    QVERIFY(first->contentSha256);
    // Renamed between the two calls, so that a second call which wrote its own title over the
    // entry would be noticed.
    await(service->rename(first->id, "Renamed"));
    lib.clock.current = lib.clock.current.addSecs(60);

    QString again = lib.writeFile("copy of letter.pdf", bytes);
    if (kind == QLatin1String("other pdf"))
        again = lib.writeFile("other.pdf", letterPdf(3));
    const auto second = create(kind == QLatin1String("reordered") ? QStringList{b, a} : QStringList{a, b}, again);

    QCOMPARE(second->id == first->id, same);
    QCOMPARE(service->documents().size(), same ? 1 : 2);
    // The folders are counted too, because a repeated opening must not leave a second folder
    // behind without an entry.
    QCOMPARE(QDir(lib.scans()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), same ? 1 : 2);
    if (same) {
        // The entry keeps its name and says when it was opened again.
        QCOMPARE(second->title, QStringLiteral("Renamed"));
        QCOMPARE(second->updatedAt.toIsoString(), LibraryTime::utc(lib.clock.current).toIsoString());
    }
    QCOMPARE(LibraryIndexCodec::decode(lib.readIndex()).size(), same ? 1 : 2);
}

void LibraryServiceTest::anEntryFromBeforeTheHashIsFoundByItsOriginal()
{
    LibraryFixture lib;
    const QByteArray pdf = letterPdf(1);
    QString id;
    {
        // The inner block ends this service before the index is edited, so the next one reads the
        // edited file from disk.
        auto service = lib.start();
        id = await(service->createDocument(1, std::nullopt, lib.writeFile("a.pdf", pdf), "A"))->id;
    }
    // The index as an older version wrote it: no hash.
    QByteArray index = lib.readIndex();
    const qsizetype at = index.indexOf(",\"contentSha256\"");
    QVERIFY(at > 0);
    // Cuts from the comma before the hash up to the entry's closing brace, which stays, so the
    // JSON remains valid. Any field written after the hash would be cut as well.
    index.remove(at, index.indexOf('}', at) - at);
    lib.writeIndex(index);
    auto service = lib.start();
    QCOMPARE(service->documents().size(), 1);
    QVERIFY(!service->documents().first()->contentSha256);

    // Without a stored hash the match has to come from the original on disk. The entry found gets
    // its hash now, which the check of the index below confirms.
    const auto again = await(service->createDocument(1, std::nullopt, lib.writeFile("b.pdf", pdf), "B"));
    QCOMPARE(again->id, id);
    QCOMPARE(service->documents().size(), 1);
    QVERIFY(lib.readIndex().contains("\"contentSha256\""));

    // An original lost since is written again from the file opened.
    QVERIFY(QFile::remove(lib.entryFile(id, "original.pdf")));
    const auto third = await(service->createDocument(1, std::nullopt, lib.writeFile("c.pdf", pdf), "C"));
    QCOMPARE(third->id, id);
    QCOMPARE(readAll(lib.entryFile(id, "original.pdf")), pdf);
    QCOMPARE(service->documents().size(), 1);
}

void LibraryServiceTest::renameRefusesANameAndSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    // The expected message; an empty one means that the name is accepted.
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QString() << QStringLiteral("Not renamed: a name cannot be empty.");
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("Not renamed: a name cannot be empty.");
    QTest::newRow("a slash") << QStringLiteral("a/b") << QStringLiteral("Not renamed: a name cannot contain / or \\.");
    QTest::newRow("a backslash") << QStringLiteral("a\\b") << QStringLiteral("Not renamed: a name cannot contain / or \\.");
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("Not renamed: a name cannot be \".\" or \"..\".");
    QTest::newRow("a line break") << QStringLiteral("a\nb")
                                  << QStringLiteral("Not renamed: a name cannot contain line breaks or tabs.");
    QTest::newRow("300 characters") << QString(300, u'x')
                                    << QStringLiteral("Not renamed: a name can be at most 120 characters long.");
    // Exactly at the limit, so still accepted.
    QTest::newRow("120 characters") << QString(120, u'x') << QString();
    // Dots are refused only when they are the whole name, not inside a longer one.
    QTest::newRow("dots inside a name") << QStringLiteral("v1.2 .. final") << QString();
}

void LibraryServiceTest::renameRefusesANameAndSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    LibraryFixture lib;
    auto service = lib.start();
    const auto entry = await(service->createDocument(1, std::nullopt, std::nullopt, "Kept"));
    const QByteArray index = lib.readIndex();
    // titleProblem gives no value for a good name, which becomes the empty reason of the row.
    // Asking it first checks that it agrees with rename, which must refuse with the same words.
    QCOMPARE(LibraryService::titleProblem(name).value_or(QString()), reason);
    if (reason.isEmpty()) {
        await(service->rename(entry->id, name));
        QCOMPARE(entry->title, name);
        return;
    }
    try {
        await(service->rename(entry->id, name));
        QFAIL("the name was taken");
    } catch (const LibraryException &e) {
        QCOMPARE(e.message(), reason);
    }
    QCOMPARE(entry->title, QStringLiteral("Kept"));
    // A refused name must not cause a save with different content, so the index still has the same
    // bytes.
    QCOMPARE(lib.readIndex(), index);
}
