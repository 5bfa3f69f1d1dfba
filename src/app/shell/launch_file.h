#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendral {

// The document named on the command line: the first argument whose text from its last "."
// on is ".pdf", ".png", ".jpg" or ".jpeg" (any case) and that names a regular file, unchanged.
// Others are skipped silently.
std::optional<QString> launchFileFromArguments(const QStringList &arguments);

// Whether a regular file exists at the path (a folder named "x.pdf" is none).
bool isExistingFile(const QString &path);

} // namespace quendral
