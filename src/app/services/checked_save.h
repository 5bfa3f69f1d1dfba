#pragma once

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
QString write(QSaveFile &out, QByteArrayView bytes);
// Flushes, checks and commits. An empty text when the target now holds everything written;
// otherwise the reason, and the target is as it was.
QString commit(QSaveFile &out);
// Opens target, writes bytes and commits: the three steps above in one.
QString writeFile(const QString &target, QByteArrayView bytes);

} // namespace checkedsave

} // namespace quendral
