#pragma once

#include "services/library/library_document.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace quendral {

class LibraryIndexError : public std::runtime_error {
public:
    explicit LibraryIndexError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// index.json <-> entries. The text is one compact JSON array, keys in field order, non-ASCII
// written as it is; numbers and key order survive a round trip, which QJsonDocument cannot
// promise. Decoding is all-or-nothing: any defect in any entry throws LibraryIndexError.
class LibraryIndexCodec {
public:
    static QByteArray encode(const QList<LibraryDocument> &documents);
    static QList<LibraryDocument> decode(const QByteArray &bytes);
};

} // namespace quendral
