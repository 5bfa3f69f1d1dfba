#pragma once

#include "base_export.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

namespace quendral {

// Writes through QSaveFile that never report a full disk as success. On a full disk Qt 6.4 can
// accept a small write into its buffer, fail to flush it at commit() and still rename the short
// or empty file over the target with commit() returning true; so every write is checked, the
// buffer is flushed and error() read before the commit.
namespace checkedsave {

// Writes all of bytes to an open file. An empty text on success; otherwise the reason, and the
// writing is cancelled so commit() can no longer replace the target.
QUENDRAL_BASE_EXPORT QString write(QSaveFile &out, QByteArrayView bytes);
// Flushes, checks and commits. An empty text when the target now holds everything written;
// otherwise the reason, and the target is as it was.
QUENDRAL_BASE_EXPORT QString commit(QSaveFile &out);
// Opens target, writes bytes and commits: the three steps above in one.
QUENDRAL_BASE_EXPORT QString writeFile(const QString &target, QByteArrayView bytes);
// Replaces target with the contents of source, in pieces, the same way: a failure leaves target
// as it was, and nothing under its name when there was none (QFile::copy refuses to overwrite,
// and removing first loses the old file when the copy fails). An ownerOnly copy is made private
// (0600) before anything is written. An empty text on success; otherwise a sentence naming the
// file that failed and why ("Cannot read …", "Cannot write …").
enum class Access { asCreated, ownerOnly };
QUENDRAL_BASE_EXPORT QString copyFile(const QString &source, const QString &target, Access access = Access::asCreated);

} // namespace checkedsave

} // namespace quendral
