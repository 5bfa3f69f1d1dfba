/*
 * Checks the binary codec that carries values, method calls and replies. Good values go through
 * encode and decode and are compared by sameValue, which is stricter than QVariant's own
 * comparison. Damaged input, whether cut short, written by hand or changed at random, may end only
 * in a value or a CodecError, and the first two kinds must end in the error. The damage tests
 * start from samples(), whose order they rely on to choose the decoder.
 */
#include "tst_codec.h"

#include "channel/standard_method_codec.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quendral;

namespace {

// Deep equality that also compares types, so 1 and 1.0 or null and "" never pass for each other.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    // Both sides have the same type from here on, so a switch on one of them serves for both.
    switch (a.metaType().id()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // NaN is unequal to itself under ==, so two NaNs need a case of their own. Their sign and
        // payload are not compared.
        if (std::isnan(x))
            return std::isnan(y);
        // 0.0 == -0.0 is true, so only the sign bit shows a lost minus.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::QVariantList: {
        const auto l = a.toList(), r = b.toList();
        if (l.size() != r.size())
            return false;
        // Goes through sameValue for each item, because comparing whole lists would use QVariant's
        // ==, which lets 1 equal 1.0.
        for (qsizetype i = 0; i < l.size(); ++i)
            if (!sameValue(l[i], r[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const auto l = a.toMap(), r = b.toMap();
        // QMap lists its keys in sorted order, so equal lists mean equal key sets, and the lookup
        // below cannot fall back to a default value.
        if (l.keys() != r.keys())
            return false;
        for (auto it = l.cbegin(); it != l.cend(); ++it)
            if (!sameValue(it.value(), r.value(it.key())))
                return false;
        return true;
    }
    default:
        break;
    }
    // Stands outside the switch because a custom type gets its id at run time, and a case label
    // needs a constant.
    if (a.metaType() == QMetaType::fromType<EncodableMap>()) {
        const auto l = a.value<EncodableMap>(), r = b.value<EncodableMap>();
        if (l.size() != r.size())
            return false;
        // Compares pairs by position, so the order of the entries has to survive as well.
        for (qsizetype i = 0; i < l.size(); ++i)
            if (!sameValue(l[i].first, r[i].first) || !sameValue(l[i].second, r[i].second))
                return false;
        return true;
    }
    // Left for plain types such as bool, integers, strings and byte arrays, where == is exact once
    // the types match.
    return a == b;
}

// Mixes what tends to go wrong together: nested maps, whole and fractional numbers, an empty list,
// a null, and text whose length in characters differs from its length in bytes, as "Müller" has 6
// characters but 7 bytes in UTF-8.
QVariantMap ocrLikeReply()
{
    QVariantMap word{{"text", QStringLiteral("Müller")}, {"x", 10.5}, {"y", 20}, {"width", 30},
                     {"height", 12}, {"lineIndex", 0}, {"charStart", 0}, {"charEnd", 6}};
    return QVariantMap{{"fullText", QStringLiteral("Müller ✓")},
                       {"words", QVariantList{word, word}},
                       {"lines", QVariantList{}},
                       {"textAngle", QVariant()}};
}

// The order matters: everyTruncationIsRejected decodes index 2 as a method call, index 3 as a
// reply and the others as plain values. A new sample must keep those places or change the choice
// there.
QList<QByteArray> samples()
{
    return {StandardMethodCodec::encodeValue(ocrLikeReply()),
            StandardMethodCodec::encodeValue(QVariantList{qlonglong(1) << 40, -0.0, QString(300, u'é'), QByteArray(3, 'x')}),
            StandardMethodCodec::encodeMethodCall(QStringLiteral("extractText"),
                                                  QVariantMap{{"imagePath", QStringLiteral("/tmp/p.jpg")}}),
            StandardMethodCodec::encodeError(QStringLiteral("OCR_ERROR"), QStringLiteral("boom"), QVariantList{1, 2})};
}

} // namespace

void CodecTest::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("int32 zero") << QVariant(0);
    QTest::newRow("int32 min") << QVariant(std::numeric_limits<int>::min());
    // 2147483648 is one more than the largest 32-bit int, so this is the smallest positive value
    // that needs the wider form.
    QTest::newRow("2^31 needs 64 bits") << QVariant(qlonglong(1) << 31);
    QTest::newRow("2^63-1") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("double stays double when whole") << QVariant(1.0);
    QTest::newRow("negative zero keeps its sign") << QVariant(-0.0);
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
    // Built from "" to be empty but not null; it has to come back as a string and not as a null
    // value.
    QTest::newRow("empty string") << QVariant(QString(""));
    QTest::newRow("non-ASCII string") << QVariant(QStringLiteral("Zoë ‘quoted’ — 日本 😀"));
    // 1000 is more than one byte can hold, and the 70000 of the next row is more than the 65535
    // that fit in two.
    QTest::newRow("string needing a 2-byte size") << QVariant(QString(1000, u'a'));
    QTest::newRow("string needing a 4-byte size") << QVariant(QString(70000, u'b'));
    // The length is given because the literal starts with a zero byte, where a plain C string
    // would end.
    QTest::newRow("bytes with zeros") << QVariant(QByteArray("\0\1\2\xff", 4));
    QTest::newRow("empty list") << QVariant(QVariantList{});
    QTest::newRow("nested lists and maps")
        << QVariant(QVariantList{QVariantMap{{"a", QVariantList{1, 2.5, QString("x")}}}, QVariantList{QVariantList{}}});
    QTest::newRow("OCR-shaped reply") << QVariant(ocrLikeReply());
    // With no keys to judge by, the decoder still has to answer with a QVariantMap, since
    // sameValue compares the types too.
    QTest::newRow("empty map") << QVariant(QVariantMap{});
}

void CodecTest::roundTrip()
{
    QFETCH(QVariant, value);
    const QVariant back = StandardMethodCodec::decodeValue(StandardMethodCodec::encodeValue(value));
    // The message names the types only; when both are the same, it is the content that differs.
    QVERIFY2(sameValue(value, back), qPrintable(QStringLiteral("type %1 came back as %2")
                                                    .arg(value.typeName(), back.typeName())));
}

void CodecTest::nullAndAbsentKeyStayDistinct()
{
    const QVariantMap map{{"present", QVariant()}};
    const QVariantMap back = StandardMethodCodec::decodeValue(StandardMethodCodec::encodeValue(map)).toMap();
    // Looking up a missing key also gives an invalid value, so only contains() can tell a stored
    // null from no entry.
    QVERIFY(back.contains("present"));
    QVERIFY(!back.value("present").isValid());
    QVERIFY(!back.contains("absent"));
}

void CodecTest::nonStringKeysKeepTheirTypes()
{
    // A QVariantMap can hold string keys only, so an int and a double key need the EncodableMap,
    // and sameValue checks that they come back as int and double.
    const EncodableMap map{{QVariant(1), QVariant(QStringLiteral("one"))}, {QVariant(2.0), QVariant(true)}};
    const QVariant back = StandardMethodCodec::decodeValue(StandardMethodCodec::encodeValue(QVariant::fromValue(map)));
    QVERIFY(sameValue(QVariant::fromValue(map), back));
}

void CodecTest::envelopes()
{
    const MethodCall call = StandardMethodCodec::decodeMethodCall(
        StandardMethodCodec::encodeMethodCall(QStringLiteral("openFile"), QStringLiteral("/a b/c.pdf")));
    QCOMPARE(call.method, QStringLiteral("openFile"));
    QCOMPARE(call.arguments, QVariant(QStringLiteral("/a b/c.pdf")));

    // The three reply forms share one decoder, so the kind has to be told from the bytes alone.
    const MethodReply ok = StandardMethodCodec::decodeReply(StandardMethodCodec::encodeSuccess(42));
    QCOMPARE(ok.kind, MethodReply::Kind::success);
    QCOMPARE(ok.result, QVariant(42));

    const MethodReply err = StandardMethodCodec::decodeReply(
        StandardMethodCodec::encodeError(QStringLiteral("INVALID_ARGS"), QStringLiteral("imagePath required")));
    QCOMPARE(err.kind, MethodReply::Kind::error);
    QCOMPARE(err.errorCode, QStringLiteral("INVALID_ARGS"));
    QCOMPARE(err.errorMessage, QStringLiteral("imagePath required"));

    QCOMPARE(StandardMethodCodec::decodeReply(StandardMethodCodec::encodeNotImplemented()).kind,
             MethodReply::Kind::notImplemented);
}

void CodecTest::everyTruncationIsRejected()
{
    const auto all = samples();
    // Tries each sample at the lengths below its full size; the whole sample is left out, as it is
    // valid.
    for (qsizetype s = 0; s < all.size(); ++s) {
        const QByteArray &full = all[s];
        // An empty reply is the not-implemented envelope, so reply cuts start at one byte.
        for (qsizetype len = s == 3 ? 1 : 0; len < full.size(); ++len) {
            const QByteArray cut = full.left(len);
            // Set only by a CodecError. Another kind of exception leaves the function and fails
            // the test.
            bool rejected = false;
            try {
                if (s == 2)
                    StandardMethodCodec::decodeMethodCall(cut);
                else if (s == 3)
                    StandardMethodCodec::decodeReply(cut);
                else
                    StandardMethodCodec::decodeValue(cut);
            } catch (const CodecError &) {
                rejected = true;
            }
            QVERIFY2(rejected, qPrintable(QStringLiteral("sample %1 cut to %2 bytes was accepted").arg(s).arg(len)));
        }
    }
}

void CodecTest::malformedInputIsRejected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown type byte") << QByteArray("\x05", 1);
    // The count has to be refused with a CodecError; a failed attempt to allocate that much would
    // surface as a different exception.
    QTest::newRow("list claiming 4 billion items") << QByteArray("\x0c\xff\xff\xff\xff\xff", 6);
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x10 escape. The size claims 16 bytes where 3 follow.
    QTest::newRow("string longer than the message") << QByteArray("\x07\x10" "abc", 5);
    // The first byte is a whole value by itself, so decoding has to check that nothing is left
    // over.
    QTest::newRow("trailing garbage") << QByteArray("\x00\x00", 2);
    QTest::newRow("nesting beyond the limit") << QByteArray(StandardMethodCodec::maxDepth + 2, '\x0c').append('\x00');
}

void CodecTest::malformedInputIsRejected()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeValue(bytes));
}

void CodecTest::mutatedInputNeverCrashes()
{
    // A small deterministic fuzz: flipped, inserted and dropped bytes either decode or are
    // rejected with CodecError (the sanitizer build turns any stray read into a failure).
    QRandomGenerator rng(1234);
    const auto all = samples();
    for (int round = 0; round < 20000; ++round) {
        // Takes the four samples in turn and edits a copy, so damage does not pile up from round
        // to round.
        QByteArray bytes = all[round % all.size()];
        // bounded(4) gives 0 to 3, so each round makes between one and four edits.
        const int edits = 1 + int(rng.bounded(4));
        // Removals can use up the message, and an empty one has no position left to pick.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = rng.bounded(int(bytes.size()));
            switch (rng.bounded(3)) {
            case 0:
                bytes[at] = char(rng.bounded(256));
                break;
            case 1:
                bytes.insert(at, char(rng.bounded(256)));
                break;
            default:
                bytes.remove(at, 1);
            }
        }
        try {
            (void)StandardMethodCodec::decodeValue(bytes);
        } catch (const CodecError &) {
        }
        // Has a try of its own, so that a rejection by the first decoder does not keep the same
        // bytes from the second.
        try {
            (void)StandardMethodCodec::decodeReply(bytes);
        } catch (const CodecError &) {
        }
    }
}
