#include "library_index_codec.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace quendral {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text) { return text.toStdString(); }

Json timeOrNull(const std::optional<LibraryTime> &time)
{
    return time ? Json(utf8(time->toIsoString())) : Json(nullptr);
}

[[noreturn]] void defect(qsizetype index, const QString &what)
{
    throw LibraryIndexError(QStringLiteral("entry %1: %2").arg(index).arg(what));
}

QString requiredString(const Json &object, const char *key, qsizetype index)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        defect(index, QStringLiteral("\"%1\" is missing or not a string").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalString(const Json &object, const char *key, qsizetype index)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        defect(index, QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

LibraryTime parseTime(const QString &text, const char *key, qsizetype index)
{
    const std::optional<LibraryTime> time = LibraryTime::fromIsoString(text);
    if (!time)
        defect(index, QStringLiteral("\"%1\" is not a time").arg(QLatin1String(key)));
    return *time;
}

// A page count: an integer from 1 to int's largest. Floats (3.0, 3e0) are refused; so are
// integers past int, which nlohmann keeps unsigned; a document has at least one page, so zero
// or less is as malformed as a fraction.
std::optional<int> pageCountValue(const Json &value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n >= 1 && n <= std::uint64_t(std::numeric_limits<int>::max()) ? std::optional<int>(int(n)) : std::nullopt;
    }
    const auto n = value.get<std::int64_t>();
    return n >= 1 && n <= std::numeric_limits<int>::max() ? std::optional<int>(int(n)) : std::nullopt;
}

int pageCountOf(const Json &object, qsizetype index)
{
    const auto it = object.find("pageCount");
    if (it == object.end() || !it->is_number_integer())
        defect(index, QStringLiteral("\"pageCount\" is missing or not an integer"));
    const std::optional<int> count = pageCountValue(*it);
    if (!count)
        defect(index, QStringLiteral("\"pageCount\" is out of range"));
    return *count;
}

// Absent from indexes written before it was kept, so anything but a page count reads as unknown
// rather than failing the entry.
std::optional<int> optionalPageCount(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : pageCountValue(*it);
}

// Absent from older indexes; anything but 64 lower-case hex digits reads as unknown, so the
// entry is still read and its hash is worked out again when needed.
std::optional<QString> optionalSha256(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const std::string text = it->get<std::string>();
    const bool hex = text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    return hex ? std::optional<QString>(QString::fromStdString(text)) : std::nullopt;
}

// A stored path must name the entry's own file; either slash separates.
QString checkedPath(const QString &stored, const QString &id, const QString &fileName, const char *key,
                    qsizetype index)
{
    const QString expected = LibraryDocument::entryPath(id, fileName);
    if (QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/')) != expected)
        defect(index, QStringLiteral("\"%1\" does not name the entry's own %2").arg(QLatin1String(key), fileName));
    return expected;
}

LibraryDocument decodeEntry(const Json &object, qsizetype index)
{
    if (!object.is_object())
        defect(index, QStringLiteral("not an object"));
    LibraryDocument doc;
    doc.id = requiredString(object, "id", index);
    if (!LibraryDocument::isValidId(doc.id))
        defect(index, QStringLiteral("\"id\" is not a folder name"));
    doc.title = requiredString(object, "title", index);
    doc.createdAt = parseTime(requiredString(object, "createdAt", index), "createdAt", index);
    doc.updatedAt = parseTime(requiredString(object, "updatedAt", index), "updatedAt", index);
    doc.pageCount = pageCountOf(object, index);
    doc.originalFilePath = checkedPath(requiredString(object, "originalFilePath", index), doc.id,
                                       LibraryDocument::originalFileName, "originalFilePath", index);
    if (const auto redacted = optionalString(object, "redactedFilePath", index))
        doc.redactedFilePath =
            checkedPath(*redacted, doc.id, LibraryDocument::redactedFileName, "redactedFilePath", index);
    doc.redactedPageCount = optionalPageCount(object, "redactedPageCount");
    doc.thumbnailPath = checkedPath(requiredString(object, "thumbnailPath", index), doc.id,
                                    LibraryDocument::thumbnailFileName, "thumbnailPath", index);
    const auto status = object.find("status");
    if (status != object.end() && status->is_string())
        doc.status = documentStatusFromName(QString::fromStdString(status->get<std::string>()));
    if (const auto shared = optionalString(object, "lastSharedAt", index))
        doc.lastSharedAt = parseTime(*shared, "lastSharedAt", index);
    doc.contentSha256 = optionalSha256(object, "contentSha256");
    return doc;
}

// The four hex digits of a \u escape at `at`; -1 when they are not there.
int hexValue(const QByteArray &text, qsizetype at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char c = text.at(i);
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The parser refuses the whole file for a \uD800-\uDFFF escape that is not half of a pair, as
// for bad UTF-8: each such escape becomes \uFFFD in place (six bytes for six). Only escapes
// inside strings count, so an escaped backslash before "u" is left as it is. Returns whether
// any was replaced.
bool replaceLoneSurrogateEscapes(QByteArray &text)
{
    const auto isHigh = [](int v) { return v >= 0xD800 && v <= 0xDBFF; };
    const auto isLow = [](int v) { return v >= 0xDC00 && v <= 0xDFFF; };
    bool replaced = false;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\' || i + 1 >= text.size())
            continue;
        if (text.at(i + 1) != 'u') {
            ++i; // a one-letter escape, perhaps of a quote or a backslash
            continue;
        }
        const int value = hexValue(text, i + 2);
        if (value < 0) {
            ++i; // not an escape the parser takes; it says so
            continue;
        }
        if (isHigh(value) && text.mid(i + 6, 2) == "\\u" && isLow(hexValue(text, i + 8))) {
            i += 11;
            continue;
        }
        if (isHigh(value) || isLow(value)) {
            text.replace(i, 6, "\\ufffd");
            replaced = true;
        }
        i += 5;
    }
    return replaced;
}

} // namespace

QByteArray LibraryIndexCodec::encode(const QList<LibraryDocument> &documents)
{
    Json array = Json::array();
    for (const LibraryDocument &doc : documents) {
        Json object = Json::object();
        object["id"] = utf8(doc.id);
        object["title"] = utf8(doc.title);
        object["createdAt"] = utf8(doc.createdAt.toIsoString());
        object["updatedAt"] = utf8(doc.updatedAt.toIsoString());
        object["pageCount"] = doc.pageCount;
        object["originalFilePath"] = utf8(doc.originalFilePath);
        object["redactedFilePath"] = doc.redactedFilePath ? Json(utf8(*doc.redactedFilePath)) : Json(nullptr);
        // Only where known, so an index without it reads back byte for byte.
        if (doc.redactedPageCount)
            object["redactedPageCount"] = *doc.redactedPageCount;
        object["thumbnailPath"] = utf8(doc.thumbnailPath);
        object["status"] = utf8(documentStatusName(doc.status));
        object["lastSharedAt"] = timeOrNull(doc.lastSharedAt);
        if (doc.contentSha256)
            object["contentSha256"] = utf8(*doc.contentSha256);
        array.push_back(std::move(object));
    }
    // QString gives valid UTF-8 (a lone surrogate becomes U+FFFD), so dump cannot throw.
    const std::string text = array.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

LibraryIndexRead LibraryIndexCodec::decodeEntries(const QByteArray &bytes)
{
    // The parser refuses the whole file for one ill-formed UTF-8 byte in one title: such bytes
    // become U+FFFD first, and the read says so, so the index is kept and written anew. Bytes
    // of 0x80 and above never stand for JSON's own marks, so this changes no structure.
    QByteArray text = bytes;
    QStringDecoder utf8Decoder(QStringDecoder::Utf8);
    const QString decoded = utf8Decoder(bytes);
    const bool repaired = utf8Decoder.hasError();
    if (repaired)
        text = decoded.toUtf8();
    const bool surrogatesReplaced = replaceLoneSurrogateEscapes(text);
    Json root;
    try {
        root = Json::parse(text.constBegin(), text.constEnd());
    } catch (const Json::parse_error &e) {
        // Not e.what(): it quotes the text it last read, which may be a document's title.
        throw LibraryIndexError(QStringLiteral("not JSON (error %1 at byte %2)").arg(e.id).arg(qulonglong(e.byte)));
    } catch (const Json::exception &e) {
        throw LibraryIndexError(QStringLiteral("not JSON (error %1)").arg(e.id));
    }
    if (!root.is_array())
        throw LibraryIndexError(QStringLiteral("not a JSON array"));
    LibraryIndexRead read;
    read.documents.reserve(qsizetype(root.size()));
    QSet<QString> ids;
    qsizetype index = 0;
    for (const Json &element : root) {
        try {
            LibraryDocument doc = decodeEntry(element, index);
            if (ids.contains(doc.id))
                defect(index, QStringLiteral("duplicate id"));
            ids.insert(doc.id);
            read.documents.append(std::move(doc));
        } catch (const LibraryIndexError &e) {
            read.defects.append(e.message());
        }
        ++index;
    }
    if (repaired)
        read.defects.append(QStringLiteral("bytes that are not UTF-8 were replaced by U+FFFD"));
    if (surrogatesReplaced)
        read.defects.append(QStringLiteral("escaped halves of UTF-16 pairs standing alone were replaced by U+FFFD"));
    return read;
}

QList<LibraryDocument> LibraryIndexCodec::decode(const QByteArray &bytes)
{
    LibraryIndexRead read = decodeEntries(bytes);
    if (!read.defects.isEmpty())
        throw LibraryIndexError(read.defects.first());
    return std::move(read.documents);
}

} // namespace quendral
