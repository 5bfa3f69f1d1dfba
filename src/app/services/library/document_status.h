#pragma once

#include <QString>

namespace quendral {

enum class DocumentStatus {
    notRedacted, // scanned; no export recorded
    redacted,    // an export has been recorded in redacted.pdf
    exported,    // the original was removed after an export
};

// The name the index stores ("notRedacted", "redacted", "exported").
QString documentStatusName(DocumentStatus status);
// Anything but one of the three names reads as notRedacted.
DocumentStatus documentStatusFromName(const QString &name);

} // namespace quendral
