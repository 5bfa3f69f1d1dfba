#pragma once

#include <QByteArray>
#include <QString>

namespace quendral::export_files {

// Replaces `target` with the bytes only once they are all written: a failure leaves the old
// file as it was and nothing under the name when there was none. Throws ExportException.
void writeReplacing(const QString &target, const QByteArray &bytes);
// The same with the contents of `source` (QFile::copy refuses to overwrite, and removing first
// loses the old file when the copy fails).
void copyReplacing(const QString &source, const QString &target);
// Whether two paths name the same file (through links), or the same text when neither exists.
bool sameFile(const QString &a, const QString &b);

} // namespace quendral::export_files
