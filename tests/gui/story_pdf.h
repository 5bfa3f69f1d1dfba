#pragma once

#include <QString>

namespace quendral::gui {

// Three small pages, each with a heading, an e-mail address, a social security number and a
// person's name after a label, as a scanned letter carries them.
QString writeStoryPdf(const QString &path);

} // namespace quendral::gui
