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
