/*
 * Lets test tables name rectangles by letter: a text such as "A,C" becomes rectangles, and
 * rectangles become such a text again for comparing. A haptics subclass keeps one word per pulse,
 * in call order.
 */
#pragma once

#include "redactions.h"
#include "services/page_rect.h"
#include "workspace/canvas/haptics.h"

#include <QList>
#include <QString>
#include <QStringList>

// Named rectangles for the tables: "A" to "Z".
inline quendral::PageRect namedRect(const QString &name)
{
    // "C" gives i = 2 and so {210, 10, 260, 30}; an empty name gives the rectangle of "A".
    const int i = name.isEmpty() ? 0 : name[0].unicode() - 'A';
    return {10.0 + 100 * i, 10, 60.0 + 100 * i, 30};
}

inline QString rectName(const quendral::PageRect &r)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (namedRect(QString(QChar(c))) == r)
            return QString(QChar(c));
    }
    // Only an equal rectangle gets its letter, so one that was moved or resized shows as "?" in a
    // comparison.
    return QStringLiteral("?");
}

inline QString rectNames(const QList<quendral::PageRect> &rects)
{
    QStringList out;
    for (const quendral::PageRect &r : rects)
        out.append(rectName(r));
    return out.join(QLatin1Char(','));
}

inline QList<quendral::PageRect> namedRects(const QString &names)
{
    QList<quendral::PageRect> rects;
    for (const QString &n : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        rects.append(namedRect(n.trimmed()));
    return rects;
}

class RecordingHaptics : public quendral::Haptics {
public:
    QStringList pulses;
    void lightImpact() override { pulses.append(QStringLiteral("light")); }
    void mediumImpact() override { pulses.append(QStringLiteral("medium")); }
    void selectionClick() override { pulses.append(QStringLiteral("selection")); }
};
