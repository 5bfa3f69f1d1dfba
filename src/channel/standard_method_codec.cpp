/*
 * Turns QVariant trees into the channel's byte messages and back. Encoding appends to one growing
 * buffer and decoding moves one cursor over the input; both recurse through nested lists and maps
 * with a depth that starts at 0. The envelope functions fix the order of a message's parts, and
 * the matching decoder must read them in that order, since nothing in the bytes names a part. No
 * state outlives a call, and malformed or unencodable input ends in a CodecError.
 */
#include "standard_method_codec.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace quendral {

namespace {

// These numbers are what the other end reads, so changing one breaks every peer that still uses
// the old numbering.
enum Type : quint8 {
    tNull = 0,
    tTrue = 1,
    tFalse = 2,
    tInt32 = 3,
    tInt64 = 4,
    tFloat64 = 6,
    tString = 7,
    tBytes = 8,
    tList = 12,
    tMap = 13,
};

class Writer {
public:
    QByteArray out;

    void byte(quint8 b) { out.append(char(b)); }

    template <typename T> void raw(T v) {
        T le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    }

    // A count takes one, three or five bytes: 253 is FD, 300 is FE 2C 01, and 70000 is FF 70 11 01
    // 00. The values 254 and 255 cannot stand for themselves in one byte, because the reader takes
    // them as prefixes.
    void size(qsizetype n) {
        if (n < 0 || quint64(n) > std::numeric_limits<quint32>::max())
            throw CodecError(QStringLiteral("value too large to encode"));
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xffff) {
            byte(254);
            raw<quint16>(quint16(n));
        } else {
            byte(255);
            raw<quint32>(quint32(n));
        }
    }

    // The size counts UTF-8 bytes, not characters, so the text is converted first: a single e with
    // an acute accent goes out as 07 02 C3 A9.
    void string(const QString &s) {
        const QByteArray utf8 = s.toUtf8();
        byte(tString);
        size(utf8.size());
        out.append(utf8);
    }

    // Serves QVariantMap and QVariantHash alike. A map is written in key order; a hash has no
    // fixed order, so equal hashes may give different bytes.
    template <typename Map> void stringKeyedMap(const Map &map, int depth) {
        byte(tMap);
        size(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            string(it.key());
            value(it.value(), depth + 1);
        }
    }

    // Containers pass depth + 1 to their children, so a scalar inside 128 nested lists is still
    // encoded and one level more throws. A throw leaves a half-written buffer, which goes away
    // with the caller's Writer.
    void value(const QVariant &v, int depth) {
        if (depth > StandardMethodCodec::maxDepth)
            throw CodecError(QStringLiteral("value nested too deeply"));
        const int type = v.metaType().id();
        switch (type) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            byte(tNull);
            return;
        case QMetaType::Bool:
            byte(v.toBool() ? tTrue : tFalse);
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // All of these types fit in 32 signed bits. They come back as int, so the original
            // width is lost.
            byte(tInt32);
            raw<qint32>(qint32(v.toInt()));
            return;
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            byte(tInt64);
            raw<qint64>(v.toLongLong());
            return;
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            // Checked before the cast below, which would turn 2^63 into a negative number.
            if (u > qulonglong(std::numeric_limits<qint64>::max()))
                throw CodecError(QStringLiteral("unsigned integer does not fit in 64 signed bits"));
            byte(tInt64);
            raw<qint64>(qint64(u));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            byte(tFloat64);
            const double d = v.toDouble();
            // The bit pattern is moved into an integer so that its byte order is handled like that
            // of the other numbers. A float is widened first and comes back as a double.
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            raw<quint64>(bits);
            return;
        }
        case QMetaType::QString:
            string(v.toString());
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            byte(tBytes);
            size(b.size());
            out.append(b);
            return;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList list = v.toList();
            byte(tList);
            size(list.size());
            for (const QVariant &item : list)
                value(item, depth + 1);
            return;
        }
        case QMetaType::QVariantMap:
            stringKeyedMap(v.toMap(), depth);
            return;
        case QMetaType::QVariantHash:
            stringKeyedMap(v.toHash(), depth);
            return;
        default:
            break;
        }
        // EncodableMap gets its metatype id at run time, so it cannot be a case label above. Its
        // pairs are written in list order, duplicates included.
        if (v.metaType() == QMetaType::fromType<EncodableMap>()) {
            const auto map = v.value<EncodableMap>();
            byte(tMap);
            size(map.size());
            for (const auto &[key, item] : map) {
                value(key, depth + 1);
                value(item, depth + 1);
            }
            return;
        }
        throw CodecError(QStringLiteral("unsupported value type %1").arg(QString::fromLatin1(v.typeName())));
    }
};

// Reads the caller's buffer without copying it, so the QByteArray must outlive the Reader. m_pos
// stays between 0 and m_size because every read calls need() before it advances.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    bool atEnd() const { return m_pos == m_size; }

    void expectEnd() const {
        if (!atEnd())
            throw CodecError(QStringLiteral("%1 unexpected trailing bytes").arg(m_size - m_pos));
    }

    quint8 byte() {
        need(1);
        return quint8(m_data[m_pos++]);
    }

    // A value can start at any offset, so it is copied out with memcpy; reading through a cast
    // pointer would require alignment.
    template <typename T> T raw() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_data + m_pos, sizeof v);
        m_pos += qsizetype(sizeof v);
        return qFromLittleEndian(v);
    }

    // The result is only the sender's claim, so callers compare it with the bytes left before they
    // use it.
    qsizetype size() {
        const quint8 b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return raw<quint16>();
        return qsizetype(raw<quint32>());
    }

    QByteArray bytes(qsizetype n) {
        need(n);
        QByteArray b(m_data + m_pos, n);
        m_pos += n;
        return b;
    }

    QString stringPayload() {
        const qsizetype n = size();
        need(n);
        QString s = QString::fromUtf8(m_data + m_pos, n);
        m_pos += n;
        return s;
    }

    // For the envelope parts that must be strings, the method name and the error code; another
    // type, null included, is refused.
    QString string() {
        if (byte() != tString)
            throw CodecError(QStringLiteral("expected a string"));
        return stringPayload();
    }

    QVariant value(int depth) {
        if (depth > StandardMethodCodec::maxDepth)
            throw CodecError(QStringLiteral("value nested too deeply"));
        const quint8 type = byte();
        switch (type) {
        case tNull:
            return {};
        case tTrue:
            return true;
        case tFalse:
            return false;
        case tInt32:
            // The cast settles the QVariant's type as int, so encoding the value again gives the
            // same type byte.
            return int(raw<qint32>());
        case tInt64:
            return qlonglong(raw<qint64>());
        case tFloat64: {
            const quint64 bits = raw<quint64>();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case tString:
            return stringPayload();
        case tBytes:
            return bytes(size());
        case tList: {
            const qsizetype n = size();
            need(n); // every item takes at least one byte: refuse impossible counts before allocating
            QVariantList list;
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        case tMap: {
            const qsizetype n = size();
            // Each pair takes at least two type bytes, so a count of 3 with 5 bytes left is
            // refused before anything is reserved.
            need(n * 2);
            // Pairs are collected first because the kind of map is known only after the last key.
            // An empty map counts as string-keyed, so an empty EncodableMap comes back as an empty
            // QVariantMap.
            EncodableMap pairs;
            pairs.reserve(n);
            bool allStringKeys = true;
            for (qsizetype i = 0; i < n; ++i) {
                QVariant key = value(depth + 1);
                allStringKeys = allStringKeys && key.metaType().id() == QMetaType::QString;
                QVariant item = value(depth + 1);
                pairs.append({std::move(key), std::move(item)});
            }
            if (!allStringKeys)
                return QVariant::fromValue(pairs);
            // QVariantMap holds each key once and sorted: the sent order is lost, and for a
            // repeated key the later value replaces the earlier one.
            QVariantMap map;
            for (auto &[key, item] : pairs)
                map.insert(key.toString(), std::move(item));
            return map;
        }
        default:
            throw CodecError(QStringLiteral("unknown value type %1").arg(type));
        }
    }

private:
    // Compares n with what is left instead of adding it to m_pos, so a huge n cannot overflow the
    // sum.
    void need(qsizetype n) const {
        if (n < 0 || n > m_size - m_pos)
            throw CodecError(QStringLiteral("message truncated"));
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray StandardMethodCodec::encodeValue(const QVariant &value)
{
    Writer w;
    w.value(value, 0);
    return w.out;
}

QVariant StandardMethodCodec::decodeValue(const QByteArray &bytes)
{
    Reader r(bytes);
    QVariant v = r.value(0);
    // value() stops after one complete value; without this check the bytes 00 00 would pass as a
    // single null.
    r.expectEnd();
    return v;
}

// A call to "ping" without arguments gives 07 04 70 69 6E 67 00: absent arguments still take the
// null byte, which the decoder expects.
QByteArray StandardMethodCodec::encodeMethodCall(const QString &method, const QVariant &arguments)
{
    Writer w;
    w.string(method);
    w.value(arguments, 0);
    return w.out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &bytes)
{
    Reader r(bytes);
    MethodCall call;
    call.method = r.string();
    call.arguments = r.value(0);
    r.expectEnd();
    return call;
}

// A null result still gives two bytes, 00 00, so a success can't be mistaken for the empty reply
// that means not implemented.
QByteArray StandardMethodCodec::encodeSuccess(const QVariant &result)
{
    Writer w;
    w.byte(0);
    w.value(result, 0);
    return w.out;
}

QByteArray StandardMethodCodec::encodeError(const QString &code, const QString &message, const QVariant &details)
{
    Writer w;
    w.byte(1);
    w.string(code);
    // A null QString travels as null, an empty but non-null one as a string of size 0.
    if (message.isNull())
        w.byte(tNull);
    else
        w.string(message);
    w.value(details, 0);
    return w.out;
}

MethodReply StandardMethodCodec::decodeReply(const QByteArray &bytes)
{
    MethodReply reply;
    // Settled before a Reader is used, because its first byte() would throw on an empty message.
    if (bytes.isEmpty()) {
        reply.kind = MethodReply::Kind::notImplemented;
        return reply;
    }
    Reader r(bytes);
    const quint8 envelope = r.byte();
    if (envelope == 0) {
        reply.kind = MethodReply::Kind::success;
        reply.result = r.value(0);
    } else if (envelope == 1) {
        reply.kind = MethodReply::Kind::error;
        reply.errorCode = r.string();
        // Read as a general value because null is allowed here as well as a string; toString()
        // turns the null into an empty string.
        const QVariant message = r.value(0);
        if (message.isValid() && message.metaType().id() != QMetaType::QString)
            throw CodecError(QStringLiteral("error message is not a string"));
        reply.errorMessage = message.toString();
        reply.errorDetails = r.value(0);
    } else {
        throw CodecError(QStringLiteral("unknown reply envelope %1").arg(envelope));
    }
    r.expectEnd();
    return reply;
}

} // namespace quendral
