#pragma once

#include "services/page_rect.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace quendral {

// What the detection engine uses of a page's canvas. The workspace implements it; the engine
// owns it so that it never reaches up into the workspace. Everything runs on the UI thread.
class RedactionStore;

class RedactionCanvas : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RedactionCanvas() override = default;

    // Appends each rectangle not on the canvas yet and re-enables an equal disabled one unless
    // the user removed it; returns how many were added plus re-enabled.
    virtual int addAdHocRects(const QList<PageRect> &rects, const QStringList &labels,
                              const QList<double> &angles, const QString &category) = 0;
    virtual int toggleRectsByText(const QString &text, bool enabled, QSet<QString> &changedLabels) = 0;
    virtual int toggleRectsByPattern(const QRegularExpression &pattern, bool enabled,
                                     QSet<QString> &changedLabels) = 0;
    virtual int toggleRectsByLabelAdjacency(const QString &labelText, bool enabled,
                                            QSet<QString> &changedLabels) = 0;
    virtual QList<PageRect> activeAiRects() const = 0;
    virtual QList<PageRect> activeManualRects() const = 0;
    // The angles of activeAiRects, in radians, in the same order; 0 for a canvas that keeps none.
    virtual QList<double> activeAiAngles() const { return QList<double>(activeAiRects().size(), 0.0); }

    // Whether some detected rectangle equal to `rect` has its enabled flag set (removal aside).
    virtual bool isAiRectEnabled(const PageRect &rect) const = 0;
    // Binds the canvas, as the canvas of `page`, to its document's store: from then on it
    // records there every detected rectangle it switches on (appended, re-enabled, toggled on,
    // handed over; with its category, none for a handed-over one) or off (toggled off, all
    // disabled), and asks it which the user removed. It starts by recording every detected
    // rectangle it shows enabled. Null lets it go: it then records nothing.
    virtual void attachStore(std::shared_ptr<RedactionStore> store, int page) = 0;
};

// A weak handle on a page's canvas: the live canvas, or null once it is gone.
using CanvasKey = QPointer<RedactionCanvas>;

} // namespace quendral
