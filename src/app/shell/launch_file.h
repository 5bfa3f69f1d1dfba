#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendral {

// The file named on the command line, unchanged: the first argument whose text from its last
// "." on is ".pdf", ".png", ".jpg" or ".jpeg" (any case), or that names anything that exists (a
// folder, a file of another kind). The workspace says why it cannot open one of those; an
// argument that is neither (an option or its value) is skipped.
std::optional<QString> launchFileFromArguments(const QStringList &arguments);

// Whether a regular file exists at the path (a folder named "x.pdf" is none).
bool isExistingFile(const QString &path);

} // namespace quendral
