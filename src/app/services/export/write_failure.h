#pragma once

#include <QString>

namespace quendral {

// Why writing a file into `folder` failed, in a person's words, read from the failure's text:
// "There is not enough space in Documents." or "Documents cannot be written to."; empty for
// any other cause. The folder is named by its last segment.
QString folderWriteProblem(const QString &failure, const QString &folder);

} // namespace quendral
