#pragma once

#include "services/library/library_document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace quendral {

class LibraryIndexError : public std::runtime_error {
public:
    explicit LibraryIndexError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// What a tolerant read of the index found: the entries that read whole, and one line for each
// entry that did not (its position and defect, never its values) and for a repair made while
// reading (text that was not UTF-8, an escaped half of a UTF-16 pair standing alone).
struct LibraryIndexRead {
    QList<LibraryDocument> documents;
    QStringList defects;
};

// index.json <-> entries. The text is one compact JSON array, keys in field order, non-ASCII
// written as it is; numbers and key order survive a round trip, which QJsonDocument cannot
// promise.
class LibraryIndexCodec {
public:
    static QByteArray encode(const QList<LibraryDocument> &documents);
    // Entry by entry: a defective entry (or a second one with an id already read) is left out
    // on its own, so one bad value does not cost every other title. Throws LibraryIndexError
    // only when the file as a whole is no JSON array.
    static LibraryIndexRead decodeEntries(const QByteArray &bytes);
    // All-or-nothing: any defect in any entry throws LibraryIndexError.
    static QList<LibraryDocument> decode(const QByteArray &bytes);
};

} // namespace quendral
