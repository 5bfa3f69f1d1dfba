#pragma once

#include <QByteArray>
#include <QString>

namespace quendral {

// Blocking file steps of the library, safe to run in a worker. Every file they write is
// private (0600) and replaces its target only once complete, so a failed copy leaves the
// earlier file as it was. Each throws LibraryException.
namespace libraryfiles {

void writeReplacing(const QString &target, const QByteArray &bytes);
void copyReplacing(const QString &source, const QString &target);
// Writes bytes to path in place (created or truncated, never through a link), then flushes
// them to the disk.
void writeSynced(const QString &path, const QByteArray &bytes);
// Flushes a folder's entries (a rename in it) to the disk.
void syncFolder(const QString &path);
// Creates a private folder; false when it already exists.
bool createPrivateFolder(const QString &path);
// A file or a link (possibly dangling) is at path.
bool existsOrLink(const QString &path);
// A regular file, not a link to one.
bool isRealFile(const QString &path);

} // namespace libraryfiles

} // namespace quendral
