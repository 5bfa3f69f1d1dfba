/*
 * Stands in for a real canvas where a test only needs rectangles remembered. Rectangles enter
 * through addAdHocRects, land in one list, and are passed on to the bound store under the canvas's
 * page number. The toggle methods switch nothing and report 0, so adding is the one way to enable
 * a rectangle through a method.
 */
#pragma once

#include "detection/redaction_canvas.h"
#include "detection/redaction_store.h"

#include <memory>

// A canvas that keeps every rectangle it is given enabled; enough to mount a page. Bound to a
// store, it records there what it switches on, as a real canvas does.
class FakeCanvas : public quendral::RedactionCanvas {
public:
    QList<quendral::PageRect> enabled;
    std::weak_ptr<quendral::RedactionStore> store;
    int page = 0;

    int addAdHocRects(const QList<quendral::PageRect> &rects, const QStringList &, const QList<double> &,
                      const QString &category) override
    {
        // Counts only rectangles not enabled before: a repeat, even within the same call, is
        // neither counted nor shown to the store again.
        int added = 0;
        for (const quendral::PageRect &r : rects) {
            if (enabled.contains(r))
                continue;
            enabled.append(r);
            ++added;
            if (const auto bound = store.lock())
                bound->show(page, r, category);
        }
        return added;
    }
    int toggleRectsByText(const QString &, bool, QSet<QString> &) override { return 0; }
    int toggleRectsByPattern(const QRegularExpression &, bool, QSet<QString> &) override { return 0; }
    int toggleRectsByLabelAdjacency(const QString &, bool, QSet<QString> &) override { return 0; }
    QList<quendral::PageRect> activeAiRects() const override { return enabled; }
    QList<quendral::PageRect> activeManualRects() const override { return {}; }
    bool isAiRectEnabled(const quendral::PageRect &rect) const override { return enabled.contains(rect); }
    void attachStore(std::shared_ptr<quendral::RedactionStore> s, int p) override
    {
        // Held weakly, so the canvas does not keep the store alive. Rectangles enabled before
        // binding are replayed below with an empty category, as their original one was not kept.
        store = s;
        page = p;
        if (s) {
            for (const quendral::PageRect &r : std::as_const(enabled))
                s->show(p, r, QString());
        }
    }
};
