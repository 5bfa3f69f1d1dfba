#pragma once

#include "channel_error.h"
#include "channel_export.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <utility>

namespace quendral {

// A map whose keys are not all strings. String-keyed maps travel as QVariantMap.
using EncodableMap = QList<std::pair<QVariant, QVariant>>;

struct MethodCall {
    QString method;
    QVariant arguments;
};

// Result of decoding a reply envelope.
struct MethodReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant result;        // success
    QString errorCode;      // error
    QString errorMessage;   // error (empty when the other side sent none)
    QVariant errorDetails;  // error
};

// The binary codec both deliverables speak on every method channel.
//
// Values (one type byte, then the payload; all integers little-endian):
//   0  null                       QVariant() (invalid) or std::nullptr_t
//   1  true, 2 false              bool
//   3  int32   (4 bytes)          int
//   4  int64   (8 bytes)          qlonglong / qint64 (also uint, which may not fit in int32)
//   6  float64 (8 bytes, IEEE)    double
//   7  string  size + UTF-8       QString
//   8  bytes   size + bytes       QByteArray
//   12 list    size + values      QVariantList (also QStringList)
//   13 map     size + key, value  QVariantMap when every key is a string, else EncodableMap
// A size is one byte below 254; 254 is followed by a uint16, 255 by a uint32.
//
// Envelopes:
//   method call     string(method name), value(arguments)
//   success reply   byte 0, value(result)
//   error reply     byte 1, string(code), string-or-null(message), value(details)
//   not implemented an empty message
//
// The decoder never reads past its input and throws CodecError on anything malformed,
// including trailing bytes and nesting deeper than maxDepth.
class QUENDRAL_CHANNEL_EXPORT StandardMethodCodec {
public:
    static constexpr int maxDepth = 128;

    static QByteArray encodeValue(const QVariant &value);
    static QVariant decodeValue(const QByteArray &bytes);

    static QByteArray encodeMethodCall(const QString &method, const QVariant &arguments);
    static MethodCall decodeMethodCall(const QByteArray &bytes);

    static QByteArray encodeSuccess(const QVariant &result);
    static QByteArray encodeError(const QString &code, const QString &message, const QVariant &details = {});
    static QByteArray encodeNotImplemented() { return {}; }
    static MethodReply decodeReply(const QByteArray &bytes);
};

} // namespace quendral

Q_DECLARE_METATYPE(quendral::EncodableMap)
