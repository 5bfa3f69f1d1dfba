#pragma once

#include "detection/redaction_canvas.h"

// A canvas that keeps every rectangle it is given enabled; enough to mount a page.
class FakeCanvas : public quendral::RedactionCanvas {
public:
    QList<quendral::PageRect> enabled;
    AiRectListener listener;

    int addAdHocRects(const QList<quendral::PageRect> &rects, const QStringList &, const QList<double> &,
                      const QString &category) override
    {
        int added = 0;
        for (const quendral::PageRect &r : rects) {
            if (enabled.contains(r))
                continue;
            enabled.append(r);
            ++added;
            if (listener)
                listener(r, category, true);
        }
        return added;
    }
    int toggleRectsByText(const QString &, bool, QSet<QString> &) override { return 0; }
    int toggleRectsByPattern(const QRegularExpression &, bool, QSet<QString> &) override { return 0; }
    int toggleRectsByLabelAdjacency(const QString &, bool, QSet<QString> &) override { return 0; }
    QList<quendral::PageRect> activeAiRects() const override { return enabled; }
    QList<quendral::PageRect> activeManualRects() const override { return {}; }
    bool isAiRectEnabled(const quendral::PageRect &rect) const override { return enabled.contains(rect); }
    void setAiRectListener(AiRectListener l) override
    {
        listener = std::move(l);
        for (const quendral::PageRect &r : std::as_const(enabled))
            listener(r, QString(), true);
    }
};
