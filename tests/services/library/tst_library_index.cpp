/*
 * Pins the JSON form of the library index and what reading it accepts. Index text goes through
 * LibraryIndexCodec: decode refuses the whole index for the defects listed here, while
 * decodeEntries drops a bad entry, keeps the others and reports what it found. Encoded output is
 * compared byte for byte, so key order, spacing and escapes are part of the contract. The entry
 * helper builds one valid object and can swap a single member, which lets a data row differ from a
 * good index in one place.
 */
#include "tst_library_index.h"

#include "services/library/library_index_codec.h"

#include <QTest>

using namespace quendral;

namespace {

// Key order, null, no white space, raw non-ASCII, escapes, "Z" beside a local time,
// microseconds: everything a round trip could disturb.
const QByteArray fixtureIndex =
    R"([{"id":"0afffe15-1a2b3c4d","title":"Zoë's “tax” \"file\" \\ 2","createdAt":"2026-01-01T00:00:00.000Z",)"
    R"("updatedAt":"2026-01-02T03:04:05.678901Z","pageCount":3,"originalFilePath":"scans/0afffe15-1a2b3c4d/original.pdf",)"
    R"("redactedFilePath":null,"thumbnailPath":"scans/0afffe15-1a2b3c4d/thumbnail.jpg","status":"notRedacted",)"
    R"("lastSharedAt":null},{"id":"3d62a836-00000007","title":"Recovered scan","createdAt":"2025-12-30T10:00:00.250",)"
    R"("updatedAt":"2026-01-01T00:00:00.001Z","pageCount":1,"originalFilePath":"scans/3d62a836-00000007/original.pdf",)"
    R"("redactedFilePath":"scans/3d62a836-00000007/redacted.pdf","thumbnailPath":"scans/3d62a836-00000007/thumbnail.jpg",)"
    R"("status":"exported","lastSharedAt":"2026-01-01T00:00:00.001Z"}])";

// One valid entry for id "e1", with keys that a row may replace.
QByteArray entry(const QByteArray &id = "e1", const QByteArray &override = {})
{
    // ID is a placeholder that is replaced in the id and in both paths, so a changed id stays
    // consistent with its files.
    QByteArray text = R"({"id":"ID","title":"T","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z",)"
                      R"("pageCount":2,"originalFilePath":"scans/ID/original.pdf","redactedFilePath":null,)"
                      R"("thumbnailPath":"scans/ID/thumbnail.jpg","status":"redacted","lastSharedAt":null})";
    text.replace("ID", id);
    // The part before the first colon, quotes included, is the key to look for; it has to be one
    // of the template's. The old member ends before the next ," or, for the last member, before
    // the closing brace. Thus "pageCount":-1 takes the place of "pageCount":2 and the commas
    // around it stay.
    if (!override.isEmpty()) {
        const qsizetype colon = override.indexOf(':');
        const QByteArray key = override.left(colon);
        const qsizetype start = text.indexOf(key + ':');
        const qsizetype end = text.indexOf(",\"", start + 1);
        text.replace(start, (end < 0 ? text.size() - 1 : end) - start, override);
    }
    return text;
}

} // namespace

void LibraryIndexTest::roundTripChangesNoByte()
{
    const QList<LibraryDocument> documents = LibraryIndexCodec::decode(fixtureIndex);
    QCOMPARE(documents.size(), 2);
    QCOMPARE(documents[0].title, QStringLiteral("Zoë's “tax” \"file\" \\ 2"));
    // The time ends in .678901, and the 901 microseconds beyond the milliseconds have to survive
    // for the text to come back whole.
    QCOMPARE(documents[0].updatedAt.extraMicroseconds(), 901);
    // This time is written without Z and has to stay local, or encoding could not give the same
    // bytes.
    QVERIFY(!documents[1].createdAt.isUtc());
    QCOMPARE(documents[1].status, DocumentStatus::exported);
    QCOMPARE(LibraryIndexCodec::encode(documents), fixtureIndex);
}

void LibraryIndexTest::encodesNewEntriesInFieldOrder()
{
    // Fields left unset show their defaults: null for the redacted file and the last sharing, and
    // notRedacted as the status. An unset content hash is different, as its key does not appear at
    // all.
    LibraryDocument doc;
    doc.id = QStringLiteral("ab-cd");
    doc.title = QStringLiteral("Straße");
    doc.createdAt = LibraryTime::utc(QDateTime(QDate(2026, 3, 5), QTime(14, 27, 0), Qt::UTC));
    doc.updatedAt = doc.createdAt;
    doc.pageCount = 4;
    doc.originalFilePath = LibraryDocument::entryPath(doc.id, LibraryDocument::originalFileName);
    doc.thumbnailPath = LibraryDocument::entryPath(doc.id, LibraryDocument::thumbnailFileName);
    QCOMPARE(LibraryIndexCodec::encode({doc}),
             QByteArray(R"([{"id":"ab-cd","title":"Straße","createdAt":"2026-03-05T14:27:00.000Z",)"
                        R"("updatedAt":"2026-03-05T14:27:00.000Z","pageCount":4,"originalFilePath":"scans/ab-cd/original.pdf",)"
                        R"("redactedFilePath":null,"thumbnailPath":"scans/ab-cd/thumbnail.jpg","status":"notRedacted",)"
                        R"("lastSharedAt":null}])"));
    QCOMPARE(LibraryIndexCodec::encode({}), QByteArray("[]"));
}

void LibraryIndexTest::refusesDefects_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("not JSON") << QByteArray(R"([{"id":)");
    QTest::newRow("an empty file") << QByteArray();
    QTest::newRow("an object, not an array") << entry();
    QTest::newRow("a non-object element") << "[" + entry() + ",5]";
    QTest::newRow("title missing") << "[" + QByteArray(entry()).replace(R"("title":"T",)", "") + "]";
    QTest::newRow("title not a string") << "[" + entry("e1", R"("title":7)") + "]";
    // 3.0 and 3e0 are whole numbers in value, but the count has to be written as a plain integer.
    QTest::newRow("pageCount 3.0") << "[" + entry("e1", R"("pageCount":3.0)") + "]";
    QTest::newRow("pageCount 3e0") << "[" + entry("e1", R"("pageCount":3e0)") + "]";
    // These are two different limits: 2^63 does not fit a signed 64-bit number, while 2147483648
    // does and is one too large for a 32-bit int.
    QTest::newRow("pageCount 2^63") << "[" + entry("e1", R"("pageCount":9223372036854775808)") + "]";
    QTest::newRow("pageCount past int") << "[" + entry("e1", R"("pageCount":2147483648)") + "]";
    QTest::newRow("pageCount 0") << "[" + entry("e1", R"("pageCount":0)") + "]";
    QTest::newRow("pageCount -1") << "[" + entry("e1", R"("pageCount":-1)") + "]";
    QTest::newRow("pageCount a string") << "[" + entry("e1", R"("pageCount":"2")") + "]";
    QTest::newRow("createdAt unparsable") << "[" + entry("e1", R"("createdAt":"yesterday")") + "]";
    QTest::newRow("createdAt with a space for T") << "[" + entry("e1", R"("createdAt":"2026-01-01 00:00:00.000Z")") + "]";
    QTest::newRow("updatedAt missing") << "[" + QByteArray(entry()).replace(R"("updatedAt":"2026-01-01T00:00:00.000Z",)", "") + "]";
    QTest::newRow("lastSharedAt not a time") << "[" + entry("e1", R"("lastSharedAt":5)") + "]";
    // An id also names a folder under scans, so dots, separators or a NUL in it could make a path
    // point somewhere other than the entry's own folder.
    QTest::newRow("id ..") << "[" + entry("..") + "]";
    QTest::newRow("id .") << "[" + entry(".") + "]";
    QTest::newRow("id a/b") << "[" + entry("a/b") + "]";
    // Four backslashes here are two in the JSON and one in the id that is read.
    QTest::newRow("id a\\b") << "[" + entry("a\\\\b") + "]";
    QTest::newRow("id empty") << "[" + entry("") + "]";
    QTest::newRow("id with NUL") << "[" + entry("a\\u0000b") + "]";
    QTest::newRow("duplicate id") << "[" + entry() + "," + entry() + "]";
    QTest::newRow("originalFilePath absolute") << "[" + entry("e1", R"("originalFilePath":"/home/u/tax.pdf")") + "]";
    QTest::newRow("originalFilePath of another id") << "[" + entry("e1", R"("originalFilePath":"scans/e2/original.pdf")") + "]";
    // This path starts with the entry's folder and ends with the right file name, so a check of
    // its two ends alone would accept it.
    QTest::newRow("originalFilePath climbing out")
        << "[" + entry("e1", R"("originalFilePath":"scans/e1/../../../x/original.pdf")") + "]";
    QTest::newRow("redactedFilePath naming the original")
        << "[" + entry("e1", R"("redactedFilePath":"scans/e1/original.pdf")") + "]";
    QTest::newRow("thumbnailPath elsewhere") << "[" + entry("e1", R"("thumbnailPath":"thumbnail.jpg")") + "]";
    // C3 opens a two-byte sequence, and 28 cannot continue it.
    QTest::newRow("invalid UTF-8 in a title") << "[" + entry("e1", "\"title\":\"\xC3\x28\"") + "]";
}

void LibraryIndexTest::refusesDefects()
{
    QFETCH(QByteArray, index);
    QVERIFY_THROWS_EXCEPTION(LibraryIndexError, LibraryIndexCodec::decode(index));
}

void LibraryIndexTest::entryDefectsCostOnlyTheirEntry()
{
    // Entries 1 and 2, counted from 0, have bad fields, and entry 3 repeats the id of entry 0. The
    // first use of an id wins, so e1 and e4 remain and three defects are reported.
    const QByteArray index = "[" + entry("e1") + "," + entry("e2", R"("createdAt":"yesterday")") + "," +
                             entry("e3", R"("pageCount":-1)") + "," + entry("e1") + "," + entry("e4") + "]";
    const LibraryIndexRead read = LibraryIndexCodec::decodeEntries(index);
    QStringList ids;
    for (const LibraryDocument &doc : read.documents)
        ids << doc.id;
    QCOMPARE(ids, QStringList({"e1", "e4"}));
    QCOMPARE(read.defects.size(), 3);
    QVERIFY(read.defects[0].startsWith(QLatin1String("entry 1:")));
    QVERIFY(read.defects[2].contains(QLatin1String("duplicate")));
    // Only a file that is no JSON array fails as a whole.
    QVERIFY_THROWS_EXCEPTION(LibraryIndexError, LibraryIndexCodec::decodeEntries(entry()));
    // Cut off after 30 bytes, this text is not JSON, whereas the object above is JSON but no
    // array.
    QVERIFY_THROWS_EXCEPTION(LibraryIndexError, LibraryIndexCodec::decodeEntries("[" + entry().left(30)));
}

void LibraryIndexTest::loneSurrogateEscapesCostOnlyThemselves_data()
{
    QTest::addColumn<QByteArray>("title"); // as written between the quotes
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("repaired");
    // The raw strings keep each escape as characters for the parser to read. Half a surrogate pair
    // is no character, so U+FFFD replaces it while the text around it is kept.
    QTest::newRow("a high half alone") << QByteArray(R"(a\ud800b)") << QStringLiteral("a\uFFFDb") << true;
    QTest::newRow("a low half alone, in capitals") << QByteArray(R"(a\uDC00b)") << QStringLiteral("a\uFFFDb") << true;
    QTest::newRow("a high half at the end") << QByteArray(R"(x\ud800)") << QStringLiteral("x\uFFFD") << true;
    QTest::newRow("a high half before another escape") << QByteArray(R"(\ud800\u0041)") << QStringLiteral("\uFFFDA") << true;
    // Only the first half is replaced: the next high half has its partner, and that pair is read
    // as one character.
    QTest::newRow("a high half before a whole pair")
        << QByteArray(R"(\ud800\ud83d\ude00)") << QStringLiteral("\uFFFD\U0001F600") << true;
    QTest::newRow("a whole pair") << QByteArray(R"(\ud83d\ude00)") << QStringLiteral("\U0001F600") << false;
    QTest::newRow("an escaped backslash before u") << QByteArray(R"(\\ud800)") << QStringLiteral("\\ud800") << false;
    QTest::newRow("an escaped quote before it") << QByteArray(R"(\"\udc00)") << QStringLiteral("\"\uFFFD") << true;
}

void LibraryIndexTest::loneSurrogateEscapesCostOnlyThemselves()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, read);
    QFETCH(bool, repaired);
    const QByteArray index = "[" + entry("e1", "\"title\":\"" + title + "\"") + "," + entry("e2") + "]";
    const LibraryIndexRead result = LibraryIndexCodec::decodeEntries(index);
    QCOMPARE(result.documents.size(), 2);
    QCOMPARE(result.documents[0].title, read);
    QCOMPARE(result.documents[1].title, QStringLiteral("T"));
    // A repair is reported as a defect although the entry is kept, so a caller can tell that a
    // title was changed.
    QCOMPARE(result.defects.size(), repaired ? 1 : 0);
}

void LibraryIndexTest::readsStatusAndOptionalKeysLeniently_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<int>("status");
    // A status that is unknown, of the wrong type or absent falls back to notRedacted instead of
    // costing the entry, unlike the members tested in refusesDefects.
    QTest::newRow("unknown status") << "[" + entry("e1", R"("status":"archived")") + "]" << int(DocumentStatus::notRedacted);
    QTest::newRow("numeric status") << "[" + entry("e1", R"("status":2)") + "]" << int(DocumentStatus::notRedacted);
    QTest::newRow("no status, no optional keys, another member")
        << QByteArray(R"([{"id":"e1","title":"T","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z",)"
                      R"("pageCount":2,"originalFilePath":"scans\\e1\\original.pdf","thumbnailPath":"scans/e1/thumbnail.jpg",)"
                      R"("extra":{"x":[1]}}])")
        << int(DocumentStatus::notRedacted);
    QTest::newRow("known status") << "[" + entry() + "]" << int(DocumentStatus::redacted);
}

void LibraryIndexTest::readsStatusAndOptionalKeysLeniently()
{
    QFETCH(QByteArray, index);
    QFETCH(int, status);
    const QList<LibraryDocument> documents = LibraryIndexCodec::decode(index);
    QCOMPARE(documents.size(), 1);
    QCOMPARE(int(documents[0].status), status);
    // The helper writes null and the handmade row leaves the keys out; both read as no value.
    QCOMPARE(documents[0].redactedFilePath, std::nullopt);
    QCOMPARE(documents[0].lastSharedAt, std::nullopt);
    // Backslashes are read as separators and written as "/"; other members are dropped.
    QCOMPARE(documents[0].originalFilePath, QStringLiteral("scans/e1/original.pdf"));
    QVERIFY(!LibraryIndexCodec::encode(documents).contains("extra"));
}

void LibraryIndexTest::readsOnlyTheWrittenTimeForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The accepted rows have three or six fraction digits, followed by Z or by nothing. The test
    // also demands that an accepted time is written back as the same text, so a looser reader
    // would have to remember the form it saw.
    QTest::newRow("UTC with milliseconds") << "2026-01-02T03:04:05.678Z" << true;
    QTest::newRow("UTC with microseconds") << "2026-01-02T03:04:05.678901Z" << true;
    QTest::newRow("local") << "2026-01-02T03:04:05.678" << true;
    QTest::newRow("local with microseconds") << "2026-01-02T03:04:05.678901" << true;
    QTest::newRow("no fraction") << "2026-01-02T03:04:05Z" << false;
    QTest::newRow("two fraction digits") << "2026-01-02T03:04:05.67Z" << false;
    QTest::newRow("nine fraction digits") << "2026-01-02T03:04:05.678901234Z" << false;
    QTest::newRow("numeric offset") << "2026-01-02T03:04:05.678+01:00" << false;
    QTest::newRow("date only") << "2026-01-02" << false;
    QTest::newRow("February 30") << "2026-02-30T03:04:05.678Z" << false;
    QTest::newRow("hour 24") << "2026-01-02T24:00:00.000Z" << false;
    QTest::newRow("lower-case z") << "2026-01-02T03:04:05.678z" << false;
    // One fraction digit here is a digit in Unicode but not in ASCII, so a general digit test
    // would let it through.
    QTest::newRow("non-ASCII digit") << QStringLiteral("2026-01-02T03:04:05.67٨Z") << false;
}

void LibraryIndexTest::readsOnlyTheWrittenTimeForm()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<LibraryTime> time = LibraryTime::fromIsoString(text);
    // A mismatch returns from the test here, so time is dereferenced below only when it holds a
    // value.
    QCOMPARE(time.has_value(), valid);
    if (valid)
        QCOMPARE(time->toIsoString(), text);
}

void LibraryIndexTest::keepsTheContentHashWhereKnown_data()
{
    // A SHA-256 digest has 32 bytes, hence 64 hexadecimal digits; the rows expect them to be read
    // in lower case only.
    const QByteArray hash(64, 'a');
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("read");
    QTest::newRow("a hash") << QByteArray(",\"contentSha256\":\"" + hash + "\"") << QString::fromLatin1(hash);
    QTest::newRow("upper-case digits") << QByteArray(",\"contentSha256\":\"" + hash.toUpper() + "\"") << QString();
    QTest::newRow("too short") << QByteArray(",\"contentSha256\":\"abc\"") << QString();
    QTest::newRow("not a string") << QByteArray(",\"contentSha256\":7") << QString();
}

void LibraryIndexTest::keepsTheContentHashWhereKnown()
{
    QFETCH(QByteArray, member);
    QFETCH(QString, read);
    QByteArray index = "[" + entry() + "]";
    // The text ends in }], so two from the end is just inside the entry, after its last member.
    index.insert(index.size() - 2, member);
    const QList<LibraryDocument> documents = LibraryIndexCodec::decode(index);
    QCOMPARE(documents.size(), 1);
    QCOMPARE(documents[0].contentSha256.value_or(QString()), read);
    // A hash read is written back as it was; one that cannot be read is dropped.
    QCOMPARE(LibraryIndexCodec::encode(documents), read.isEmpty() ? "[" + entry() + "]" : index);
}
