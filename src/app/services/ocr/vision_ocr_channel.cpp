/*
 * Sends one image path to the host and turns the loosely typed reply into a checked OcrResult.
 * extractText makes the call, sets a null reply apart and hands the rest to parseReply, which
 * reads the top-level fields, then the lines, then the words that may point into those lines. The
 * helpers share one rule: an optional field that is absent or null leaves its default, while a
 * value of the wrong type throws and ends the whole parse, so callers get a complete result or an
 * exception.
 */
#include "vision_ocr_channel.h"

#include "channel/channel_names.h"
#include "services/app_messenger.h"
#include "services/log_categories.h"
#include "services/ocr/ocr_exception.h"

#include <algorithm>
#include <limits>

namespace quendral {

namespace {

// QVariantMap::value gives an invalid QVariant for a key that is not there, so an absent field and
// an explicit null are treated alike. An empty text or a zero is not null here.
bool isNull(const QVariant &value) { return !value.isValid() || value.typeId() == QMetaType::Nullptr; }

bool isNumber(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
}

// Being [[noreturn]], it lets optionalInteger end on this call without returning a value.
[[noreturn]] void wrongShape(const QString &what)
{
    throw OcrReplyError(QStringLiteral("Vision OCR reply has the wrong shape: %1").arg(what));
}

double requiredNumber(const QVariantMap &map, const QString &key, const QString &where)
{
    const QVariant value = map.value(key);
    // An absent key yields an invalid value, which is no number, so missing, null and mistyped
    // fields all fail here.
    if (!isNumber(value))
        wrongShape(QStringLiteral("%1 needs a number \"%2\"").arg(where, key));
    return value.toDouble();
}

std::optional<int> optionalInteger(const QVariantMap &map, const QString &key, const QString &where)
{
    const QVariant value = map.value(key);
    if (isNull(value))
        return std::nullopt;
    const int type = value.typeId();
    if (type == QMetaType::Int)
        return value.toInt();
    if (type == QMetaType::LongLong) {
        const qlonglong wide = value.toLongLong();
        // The range is tested before narrowing: 2147483648 would not fit an int, so it falls
        // through to the throw below, as a double such as 3.0 does.
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
            return int(wide);
    }
    wrongShape(QStringLiteral("%1 has a \"%2\" that is no 32-bit integer").arg(where, key));
}

// Lines and words share this reader; the index serves only to name the faulty entry in the error
// text.
OcrElement readElement(const QVariant &item, bool isWord, qsizetype index)
{
    const QString where = QStringLiteral("%1 %2").arg(isWord ? QStringLiteral("word") : QStringLiteral("line")).arg(index);
    if (item.typeId() != QMetaType::QVariantMap)
        wrongShape(QStringLiteral("%1 is not a map").arg(where));
    const QVariantMap map = item.toMap();

    OcrElement element;
    const QVariant text = map.value(QStringLiteral("text"));
    if (text.typeId() != QMetaType::QString)
        wrongShape(QStringLiteral("%1 needs a text \"text\"").arg(where));
    element.text = text.toString();
    // C++ does not fix the order in which arguments are evaluated, so when several of these are
    // missing, which one the error names is not certain.
    element.rect = PageRect::fromXywh(requiredNumber(map, QStringLiteral("x"), where),
                                      requiredNumber(map, QStringLiteral("y"), where),
                                      requiredNumber(map, QStringLiteral("width"), where),
                                      requiredNumber(map, QStringLiteral("height"), where));
    // Span fields and confidence are read for words alone; a line entry carrying them has them
    // ignored.
    if (isWord) {
        element.lineIndex = optionalInteger(map, QStringLiteral("lineIndex"), where);
        element.charStart = optionalInteger(map, QStringLiteral("charStart"), where);
        element.charEnd = optionalInteger(map, QStringLiteral("charEnd"), where);
        const QVariant confidence = map.value(QStringLiteral("confidence"));
        if (!isNull(confidence)) {
            if (!isNumber(confidence))
                wrongShape(QStringLiteral("%1 has a \"confidence\" that is no number").arg(where));
            element.confidence = std::clamp(confidence.toDouble(), 0.0, 1.0);
        }
    }
    const QVariant angle = map.value(QStringLiteral("angle"));
    if (!isNull(angle)) {
        if (!isNumber(angle))
            wrongShape(QStringLiteral("%1 has an \"angle\" that is no number").arg(where));
        element.angle = angle.toDouble();
    }
    return element;
}

QVariantList readList(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    if (isNull(value))
        return {};
    if (value.typeId() != QMetaType::QVariantList)
        wrongShape(QStringLiteral("\"%1\" is not a list").arg(key));
    return value.toList();
}

// The contract lets a span run past its line when the host could not find the word there;
// clamping keeps every consumer's slice of the line in range.
void clampSpan(OcrElement &word, qsizetype lineLength)
{
    // Cut down to the int range first, because the span's offsets are ints.
    const int length = int(std::min<qsizetype>(lineLength, std::numeric_limits<int>::max()));
    int start = 0;
    if (word.charStart) {
        start = std::clamp(*word.charStart, 0, length);
        word.charStart = start;
    }
    // The lower bound is the clamped start, so the end never precedes it. In a line of 10, a span
    // 8 to 14 becomes 8 to 10, and 12 to 5 becomes 10 to 10. Without a charStart the lower bound
    // is 0.
    if (word.charEnd)
        word.charEnd = std::clamp(*word.charEnd, start, length);
}

// GCC rejects QStringLiteral inside coroutine bodies, so the texts are built out here.
QString extractTextMethod() { return QStringLiteral("extractText"); }

QVariantMap requestArguments(const QString &imagePath) { return {{QStringLiteral("imagePath"), imagePath}}; }

[[noreturn]] void throwNullReply() { throw OcrException(QStringLiteral("Vision OCR returned null")); }

void logResult(const OcrResult &result)
{
    QString line = QStringLiteral("Vision OCR: %1 lines, %2 words").arg(result.lines.size()).arg(result.words.size());
    if (result.textAngle)
        line += QStringLiteral(", textAngle=%1°").arg(*result.textAngle, 0, 'f', 1);
    // noquote keeps qCDebug from wrapping the text in quotes and escaping it.
    qCDebug(lcOcr).noquote() << line + QLatin1Char('.');
}

} // namespace

VisionOcrChannel::VisionOcrChannel() : VisionOcrChannel(appMessenger()) {}

VisionOcrChannel::VisionOcrChannel(std::shared_ptr<BinaryMessenger> messenger)
    : m_channel(visionOcrChannelName(), std::move(messenger))
{
}

// The path is taken by value so that it lives in the coroutine's frame across the wait; a
// reference could dangle once the caller moves on.
QCoro::Task<OcrResult> VisionOcrChannel::extractText(QString imagePath) const
{
    // The channel is copied into this frame: the client may be gone when the reply comes.
    const MethodChannel channel = m_channel;
    const QVariant reply = co_await channel.invokeMethod(extractTextMethod(), requestArguments(imagePath));
    // Tested before parsing, since parseReply would report a null as a wrong shape instead.
    if (isNull(reply))
        throwNullReply();
    OcrResult result = parseReply(reply);
    logResult(result);
    co_return result;
}

OcrResult VisionOcrChannel::parseReply(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        wrongShape(QStringLiteral("the reply is not a map"));
    const QVariantMap map = reply.toMap();

    OcrResult result;
    const QVariant fullText = map.value(QStringLiteral("fullText"));
    if (!isNull(fullText)) {
        if (fullText.typeId() != QMetaType::QString)
            wrongShape(QStringLiteral("\"fullText\" is not a text"));
        result.fullText = fullText.toString();
    }
    const QVariant textAngle = map.value(QStringLiteral("textAngle"));
    if (!isNull(textAngle)) {
        if (!isNumber(textAngle))
            wrongShape(QStringLiteral("\"textAngle\" is not a number"));
        result.textAngle = textAngle.toDouble();
    }
    const QVariant orientationKnown = map.value(QStringLiteral("orientationKnown"));
    if (!isNull(orientationKnown)) {
        if (orientationKnown.typeId() != QMetaType::Bool)
            wrongShape(QStringLiteral("\"orientationKnown\" is not a truth value"));
        result.orientationKnown = orientationKnown.toBool();
    }

    const QVariantList lines = readList(map, QStringLiteral("lines"));
    const QVariantList words = readList(map, QStringLiteral("words"));
    result.lines.reserve(lines.size());
    // Entries are appended in order and none is skipped, so a position in result.lines equals the
    // host's index, which the words' lineIndex relies on.
    for (qsizetype i = 0; i < lines.size(); ++i)
        result.lines.append(readElement(lines[i], false, i));
    result.words.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        OcrElement word = readElement(words[i], true, i);
        if (word.lineIndex) {
            // With 3 lines only 0 to 2 pass; this must hold before the lookup below.
            if (*word.lineIndex < 0 || *word.lineIndex >= result.lines.size())
                wrongShape(QStringLiteral("word %1 names line %2, which does not exist").arg(i).arg(*word.lineIndex));
            // The length counts UTF-16 units, as QString does. A word without a lineIndex keeps
            // its offsets as sent.
            clampSpan(word, result.lines[*word.lineIndex].text.size());
        }
        result.words.append(std::move(word));
    }
    return result;
}

} // namespace quendral
