#pragma once

#include "services/page_rect.h"

#include <QList>
#include <QStringList>

namespace quendral {

// One exported page as the CSV redaction log sees it. angles, categories and sources may be
// shorter than rects: missing entries count as 0, "unclassified" and "auto".
struct RedactionLogPage {
    QList<double> angles;
    QStringList categories;
    double imageHeight = 1.0;
    double imageWidth = 1.0;
    int page = 1;
    QList<PageRect> rects;
    QStringList sources;
};

} // namespace quendral
