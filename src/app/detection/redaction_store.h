#pragma once

#include "detection/ordered_rect_set.h"
#include "detection/rect_key.h"
#include "services/page_rect.h"
#include "services/redaction.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendral {

// Rectangles with their angles, in one order: what a page burns in.
struct ExportRects {
    QList<double> angles;
    QList<PageRect> rects;

    // A rectangle given without an angle is burnt in unturned. Every list of black-outs that
    // mixes rectangles with and without angles is put together here.
    void append(const QList<PageRect> &more, const QList<double> &theirAngles = {});
};

struct ExportRectsWithMeta {
    QList<double> angles;
    QStringList categories;
    QList<PageRect> rects;
    QStringList sources;
};

// Rectangles parked for a page whose canvas was not mounted, handed over when it is built.
struct PendingRects {
    QList<double> angles;
    QStringList labels;
    QList<PageRect> rects;
};

// The black-outs of one open document, and the one record of what export burns in. The
// detection engine writes to it, every canvas records in it what it switches on and off and
// asks it what the user removed, and export and the review read it. A page's black-outs are
// its listed rectangles (in the order first listed) and those parked for its canvas, less
// the ones the user removed. A rectangle with a non-finite coordinate is never recorded.
// Pages are counted from 0; everything runs on the UI thread.
class RedactionStore {
public:
    // --- Records ---

    // Tags a rectangle unless it is tagged already: the first category and source stay.
    void tag(int page, const PageRect &rect, const QString &category, const QString &source);
    // Lists a rectangle for export, or takes it off the list.
    void list(int page, const PageRect &rect);
    void unlist(int page, const PageRect &rect);
    // A canvas switched a detected rectangle on (tagged "auto" when it names a category, and
    // turned as the canvas paints it when it gives an angle) or off.
    void show(int page, const PageRect &rect, const QString &category, std::optional<double> angle = std::nullopt);
    void hide(int page, const PageRect &rect) { unlist(page, rect); }
    // Parks a found rectangle for the page's canvas, and lists and tags it.
    void park(int page, const PageRect &rect, const QString &text, const QString &category);
    // Hands the parked rectangles over (once), with their angles.
    PendingRects takeParked(int page);
    QSet<PageRect> parkedRects(int page) const;
    void setAngle(int page, const PageRect &rect, double angle);

    void remove(int page, const PageRect &rect);
    void restore(int page, const PageRect &rect);
    // Takes every rectangle of the page off the list (parked ones stay) and marks it cleared.
    void clearPage(int page);

    // The start of "Redact all PII": forgets tags, the lists, parked rectangles, removals and
    // cleared pages; the angles stay.
    void beginRun();
    // Forgets the tags alone.
    void forgetTags();

    // --- Reads ---

    bool isRemoved(int page, const PageRect &rect) const;
    bool isListed(int page, const PageRect &rect) const;
    // Whether the rectangle is listed or parked on the page.
    bool isPlaced(int page, const PageRect &rect) const;
    double angle(int page, const PageRect &rect) const;
    QList<double> angles(int page, const QList<PageRect> &rects) const;
    std::optional<QString> category(int page, const PageRect &rect) const;
    std::optional<QString> source(int page, const PageRect &rect) const;
    const QSet<int> &clearedPages() const { return m_clearedPages; }
    qsizetype listedCount(int page) const;

    // The page's black-outs, each once and in order, with their angles.
    ExportRects exportRects(int page) const;
    // The same with their tags ("unclassified" and "auto" where untagged).
    ExportRectsWithMeta exportRectsWithMeta(int page) const;
    // What a page burns in: its black-outs, then the rectangles drawn on its canvas.
    ExportRects pageBlackouts(int page, const QList<PageRect> &drawn) const;
    // The page's listed and parked rectangles, each once and in order, tagged, turned, and
    // active or removed.
    QList<Redaction> redactions(int page) const;
    // How many of the page's listed and parked rectangles the user removed.
    int removedCount(int page) const;
    // Every black-out of the document, and what the user had taken away: removed, or of a
    // cleared page tagged but no longer black.
    QSet<RectKey> blackKeys() const;
    // The same a page at a time, for a long document's passes that yield between pages: the
    // pages that list or park a rectangle, in page order, and one page's black-outs.
    QList<int> pagesWithRects() const;
    QSet<PageRect> blackRects(int page) const;
    QSet<RectKey> takenAwayKeys() const;

private:
    // What is known of one rectangle of one page, whether or not it is listed.
    struct Record {
        std::optional<QString> category;
        std::optional<QString> source;
        double angle = 0;
        bool removed = false;
    };

    const Record *_record(int page, const PageRect &rect) const;
    QList<PageRect> _listedAndParked(int page) const;

    QHash<RectKey, Record> m_records;
    // Per page, in the order first listed.
    QHash<int, OrderedRectSet> m_listed;
    // Per page, in the order found; a rectangle found twice in one batch is parked twice.
    QMap<int, QList<Redaction>> m_parked;
    QSet<int> m_clearedPages;
};

} // namespace quendral
