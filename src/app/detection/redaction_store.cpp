#include "detection/redaction_store.h"

#include "services/log_categories.h"

#include <algorithm>
#include <cmath>

namespace quendral {

void ExportRects::append(const QList<PageRect> &more, const QList<double> &theirAngles)
{
    rects.append(more);
    for (qsizetype i = 0; i < more.size(); ++i)
        angles.append(theirAngles.value(i, 0.0));
}

// --- Records ---

const RedactionStore::Record *RedactionStore::_record(int page, const PageRect &rect) const
{
    const auto it = m_records.constFind(RectKey{page, rect});
    return it == m_records.cend() ? nullptr : &*it;
}

void RedactionStore::tag(int page, const PageRect &rect, const QString &category, const QString &source)
{
    if (!isFinite(rect))
        return;
    Record &record = m_records[RectKey{page, rect}];
    if (!record.category)
        record.category = category;
    if (!record.source)
        record.source = source;
}

void RedactionStore::list(int page, const PageRect &rect)
{
    if (isFinite(rect))
        m_listed[page].insert(rect);
}

void RedactionStore::unlist(int page, const PageRect &rect)
{
    const auto it = m_listed.find(page);
    if (it != m_listed.end())
        it->remove(rect);
}

void RedactionStore::show(int page, const PageRect &rect, const QString &category, std::optional<double> angle)
{
    if (!isFinite(rect))
        return;
    if (!category.isEmpty())
        tag(page, rect, category, QStringLiteral("auto"));
    if (angle && std::isfinite(*angle))
        setAngle(page, rect, *angle);
    list(page, rect);
}

void RedactionStore::park(int page, const PageRect &rect, const QString &text, const QString &category)
{
    if (!isFinite(rect))
        return;
    Redaction parked;
    parked.page = page;
    parked.rect = rect;
    parked.text = text;
    m_parked[page].append(parked);
    tag(page, rect, category, QStringLiteral("auto"));
    list(page, rect);
}

PendingRects RedactionStore::takeParked(int page)
{
    PendingRects result;
    const QList<Redaction> parked = m_parked.take(page);
    for (const Redaction &r : parked) {
        result.rects.append(r.rect);
        result.labels.append(r.text);
    }
    result.angles = angles(page, result.rects);
    return result;
}

QSet<PageRect> RedactionStore::parkedRects(int page) const
{
    QSet<PageRect> rects;
    for (const Redaction &r : m_parked.value(page))
        rects.insert(r.rect);
    return rects;
}

void RedactionStore::setAngle(int page, const PageRect &rect, double angle)
{
    if (isFinite(rect))
        m_records[RectKey{page, rect}].angle = angle;
}

void RedactionStore::remove(int page, const PageRect &rect)
{
    if (isFinite(rect))
        m_records[RectKey{page, rect}].removed = true;
}

void RedactionStore::restore(int page, const PageRect &rect)
{
    const auto it = m_records.find(RectKey{page, rect});
    if (it != m_records.end())
        it->removed = false;
}

void RedactionStore::clearPage(int page)
{
    m_listed.remove(page);
    m_clearedPages.insert(page);
}

void RedactionStore::beginRun()
{
    m_listed.clear();
    m_parked.clear();
    m_clearedPages.clear();
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it->angle == 0) {
            it = m_records.erase(it);
            continue;
        }
        it->category.reset();
        it->source.reset();
        it->removed = false;
        ++it;
    }
}

void RedactionStore::forgetTags()
{
    for (Record &record : m_records) {
        record.category.reset();
        record.source.reset();
    }
}

// --- Reads ---

bool RedactionStore::isRemoved(int page, const PageRect &rect) const
{
    const Record *record = _record(page, rect);
    return record && record->removed;
}

bool RedactionStore::isListed(int page, const PageRect &rect) const
{
    const auto it = m_listed.constFind(page);
    return it != m_listed.cend() && it->contains(rect);
}

bool RedactionStore::isPlaced(int page, const PageRect &rect) const
{
    if (isListed(page, rect))
        return true;
    const QList<Redaction> parked = m_parked.value(page);
    return std::any_of(parked.cbegin(), parked.cend(), [&rect](const Redaction &r) { return r.rect == rect; });
}

double RedactionStore::angle(int page, const PageRect &rect) const
{
    const Record *record = _record(page, rect);
    return record ? record->angle : 0.0;
}

QList<double> RedactionStore::angles(int page, const QList<PageRect> &rects) const
{
    QList<double> result;
    result.reserve(rects.size());
    for (const PageRect &rect : rects)
        result.append(angle(page, rect));
    return result;
}

std::optional<QString> RedactionStore::category(int page, const PageRect &rect) const
{
    const Record *record = _record(page, rect);
    return record ? record->category : std::nullopt;
}

std::optional<QString> RedactionStore::source(int page, const PageRect &rect) const
{
    const Record *record = _record(page, rect);
    return record ? record->source : std::nullopt;
}

qsizetype RedactionStore::listedCount(int page) const
{
    const auto it = m_listed.constFind(page);
    return it == m_listed.cend() ? 0 : it->size();
}

// The listed rectangles, then the parked ones that are not listed (a page cleared while its
// canvas was not mounted keeps what was parked for it).
QList<PageRect> RedactionStore::_listedAndParked(int page) const
{
    QList<PageRect> combined;
    const auto set = m_listed.constFind(page);
    if (set != m_listed.cend())
        combined = set->values();
    for (const Redaction &p : m_parked.value(page)) {
        if (set == m_listed.cend() || !set->contains(p.rect))
            combined.append(p.rect);
    }
    return combined;
}

QList<Redaction> RedactionStore::redactions(int page) const
{
    QList<Redaction> result;
    for (const PageRect &rect : _listedAndParked(page)) {
        Redaction r;
        r.page = page;
        r.rect = rect;
        if (const Record *record = _record(page, rect)) {
            r.category = record->category.value_or(QString());
            r.source = record->source.value_or(QString());
            r.angle = record->angle;
            r.state = record->removed ? RedactionState::removed : RedactionState::active;
        }
        result.append(r);
    }
    return result;
}

ExportRects RedactionStore::exportRects(int page) const
{
    const QList<Redaction> all = redactions(page);
    ExportRects result;
    for (const Redaction &r : all) {
        if (r.state != RedactionState::active)
            continue;
        result.rects.append(r.rect);
        result.angles.append(r.angle);
    }
    const qsizetype removed = all.size() - result.rects.size();
    if (removed > 0)
        qCDebug(lcDetection).noquote() << QStringLiteral("[EXPORT] page %1: %2 detected, %3 user-removed, %4 exported")
                                              .arg(page)
                                              .arg(all.size())
                                              .arg(removed)
                                              .arg(result.rects.size());
    return result;
}

ExportRectsWithMeta RedactionStore::exportRectsWithMeta(int page) const
{
    const ExportRects plain = exportRects(page);
    ExportRectsWithMeta result;
    result.angles = plain.angles;
    result.rects = plain.rects;
    for (const PageRect &rect : plain.rects) {
        result.categories.append(category(page, rect).value_or(QStringLiteral("unclassified")));
        result.sources.append(source(page, rect).value_or(QStringLiteral("auto")));
    }
    return result;
}

ExportRects RedactionStore::pageBlackouts(int page, const QList<PageRect> &drawn) const
{
    ExportRects blackouts = exportRects(page);
    blackouts.append(drawn);
    return blackouts;
}

int RedactionStore::removedCount(int page) const
{
    // Each rectangle once, so a parked copy cannot hide a removal the way a difference of two
    // counts would.
    const QList<PageRect> placed = _listedAndParked(page);
    const QSet<PageRect> seen(placed.cbegin(), placed.cend());
    return int(std::count_if(seen.cbegin(), seen.cend(), [&](const PageRect &rect) { return isRemoved(page, rect); }));
}

QSet<PageRect> RedactionStore::blackRects(int page) const
{
    QSet<PageRect> black;
    for (const PageRect &rect : _listedAndParked(page)) {
        if (!isRemoved(page, rect))
            black.insert(rect);
    }
    return black;
}

QList<int> RedactionStore::pagesWithRects() const
{
    QSet<int> pages(m_parked.keyBegin(), m_parked.keyEnd());
    for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it)
        pages.insert(it.key());
    QList<int> sorted(pages.cbegin(), pages.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QSet<RectKey> RedactionStore::blackKeys() const
{
    QSet<RectKey> keys;
    for (int page : pagesWithRects()) {
        for (const PageRect &rect : blackRects(page))
            keys.insert(RectKey{page, rect});
    }
    return keys;
}

QSet<RectKey> RedactionStore::takenAwayKeys() const
{
    QSet<RectKey> keys;
    QHash<int, QSet<PageRect>> blackOfCleared;
    for (int page : m_clearedPages)
        blackOfCleared.insert(page, blackRects(page));
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (it->removed) {
            keys.insert(it.key());
            continue;
        }
        const auto black = blackOfCleared.constFind(it.key().page);
        if (it->category && black != blackOfCleared.cend() && !black->contains(it.key().rect))
            keys.insert(it.key());
    }
    return keys;
}

} // namespace quendral
