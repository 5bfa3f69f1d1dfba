#pragma once

#include "services/export/export_page.h"
#include "services/page.h"
#include "services/redaction.h"

#include <QList>
#include <QString>

namespace quendral::test {

// Active, untagged black-outs on rectangles, each turned by its angle (a missing one is 0).
inline QList<Redaction> blackouts(const QList<PageRect> &rects, const QList<double> &angles = {})
{
    QList<Redaction> list;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        Redaction redaction;
        redaction.rect = rects[i];
        redaction.angle = angles.value(i, 0.0);
        list.append(redaction);
    }
    return list;
}

// A page of an export with its image (none: the page is left out) and black-outs.
inline ExportPage exportPage(const QString &imagePath, const QList<PageRect> &rects, const QList<double> &angles = {},
                             int expectedCount = 0)
{
    return {imagePath.isEmpty() ? Page() : Page::loaded(imagePath), blackouts(rects, angles), expectedCount};
}

} // namespace quendral::test
