#pragma once

#include "services/page_rect.h"
#include "services/redaction.h"

#include <QList>
#include <QStringList>

// The rectangles, angles or texts of a list of black-outs, in its order, for comparisons.
inline QList<quendral::PageRect> rectsOf(const QList<quendral::Redaction> &boxes)
{
    QList<quendral::PageRect> rects;
    for (const quendral::Redaction &box : boxes)
        rects.append(box.rect);
    return rects;
}

inline QList<double> anglesOf(const QList<quendral::Redaction> &boxes)
{
    QList<double> angles;
    for (const quendral::Redaction &box : boxes)
        angles.append(box.angle);
    return angles;
}

inline QStringList textsOf(const QList<quendral::Redaction> &boxes)
{
    QStringList texts;
    for (const quendral::Redaction &box : boxes)
        texts.append(box.text);
    return texts;
}

// Boxes as a detection pass hands them to the store: each rectangle with the text and angle of
// the same index (none past the end of those lists) and the pass's category.
inline QList<quendral::Redaction> foundBoxes(const QList<quendral::PageRect> &rects, const QStringList &texts = {},
                                             const QString &category = {}, const QList<double> &angles = {})
{
    QList<quendral::Redaction> found;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        quendral::Redaction r;
        r.rect = rects[i];
        r.text = texts.value(i);
        r.category = category;
        r.angle = angles.value(i);
        found.append(r);
    }
    return found;
}
