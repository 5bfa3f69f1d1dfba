// The text of the CSV redaction log.
#include "export_service.h"

#include "services/entity_kinds.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quendral {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

using Labels = QList<std::pair<QString, QString>>;

// Category key -> label, in the order the summary line lists them: the kinds of personal data,
// then the black-outs of no kind.
const Labels &categoryLabels()
{
    static const Labels labels = [] {
        Labels list;
        for (const EntityKind *kind : entityKindsBy(&EntityKindPlaces::csv))
            list.append({kind->tallyKey, kind->csvLabel});
        list.append({tally_key::manual, QStringLiteral("Manual")});
        list.append({tally_key::unclassified, QStringLiteral("Unclassified")});
        return list;
    }();
    return labels;
}

const Labels &sourceLabels()
{
    static const Labels labels{
        {QStringLiteral("auto"), QStringLiteral("Auto-detected")},
        {QStringLiteral("names-list"), QStringLiteral("Protect-names list")},
        {QStringLiteral("typed"), QStringLiteral("Typed request")},
        {QStringLiteral("manual"), QStringLiteral("Manual box")},
    };
    return labels;
}

QString labelFor(const Labels &labels, const QString &key)
{
    for (const auto &[k, label] : labels) {
        if (key == k)
            return label;
    }
    return key;
}

// One text cell of the log. A spreadsheet takes a cell that starts with =, +, -, @, a tab or a
// carriage return for a formula, so such a cell gets a leading apostrophe; then RFC 4180: a
// cell holding a comma, a double quote or a line break is wrapped in double quotes, and its
// quotes are doubled.
QString cell(QString text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

// A comment line must stay one line whatever the file name holds.
QString oneLine(QString text)
{
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'\v'), QChar(u'\f'), QChar(u'\x85'), QChar(u'\x2028'),
                          QChar(u'\x2029')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

} // namespace

double ExportService::_fullSin(double x)
{
    double m = std::fmod(x, kTwoPi);
    if (m < 0)
        m += kTwoPi;
    if (m > kPi)
        m -= kTwoPi;
    const double q = m * m;
    return m * (1 - q / 6 * (1 - q / 20 * (1 - q / 42 * (1 - q / 72))));
}

double ExportService::_fullCos(double x) { return _fullSin(kHalfPi - x); }

PageRect ExportService::_turnedBounds(const PageRect &r, double a)
{
    const double hw = (r.right - r.left) / 2;
    const double hh = (r.bottom - r.top) / 2;
    const double cx = r.left + hw;
    const double cy = r.top + hh;
    double c = 1;
    double s = 0;
    if (std::abs(a) >= 0.5) {
        c = _fullCos(a);
        s = _fullSin(a);
    } else if (std::abs(a) >= 0.001) {
        c = 1 - a * a / 2 + a * a * a * a / 24;
        s = a - a * a * a / 6;
    }
    const double u = std::abs(c) * hw + std::abs(s) * hh;
    const double v = hw * std::abs(s) + hh * std::abs(c);
    return {cx - u, cy - v, cx + u, cy + v};
}

QString ExportService::_formatPercent(double value)
{
    if (std::isnan(value))
        value = 100;
    value = std::clamp(value, 0.0, 100.0);
    // Qt rounds an exact tie away from zero (12.25 -> 12.3) and writes -0.0 as 0.0, unlike
    // printf and std::format.
    return QString::number(value, 'f', 1);
}

QString ExportService::generateRedactionLogCsv(const QString &exportedAt, const QString &fileName,
                                               const QList<RedactionLogPage> &pages)
{
    QHash<QString, int> counts;
    int total = 0;
    for (const RedactionLogPage &page : pages) {
        for (const Redaction &redaction : page.redactions) {
            if (redaction.isActive() && !redaction.category.isEmpty()) {
                ++counts[redaction.category];
                ++total;
            }
        }
    }
    QStringList summary;
    for (const auto &[key, label] : categoryLabels()) {
        const int count = counts.value(key);
        if (count > 0)
            summary.append(QStringLiteral("%1: %2").arg(label).arg(count));
    }

    QString out;
    const auto line = [&out](const QString &text) {
        out += text;
        out += QLatin1Char('\n');
    };
    line(QStringLiteral("# Redaction Log"));
    // Each comment line is one cell, whatever its text holds; the summary is one cell a count.
    line(cell(QStringLiteral("# File: ") + oneLine(fileName)));
    line(cell(QStringLiteral("# Exported: ") + exportedAt));
    line(QStringLiteral("# Total redactions: %1").arg(total));
    if (!summary.isEmpty())
        summary.first().prepend(QStringLiteral("# "));
    else
        summary.append(QStringLiteral("# "));
    for (QString &count : summary)
        count = cell(count);
    line(summary.join(QStringLiteral(", ")));
    line(QStringLiteral("# Positions are axis-aligned bounding boxes"));
    line(QStringLiteral("# Redacted with Quendral AI (Sovanto AI)"));
    line(QStringLiteral("page,category,source,x_pct,y_pct,w_pct,h_pct"));

    for (const RedactionLogPage &page : pages) {
        for (const Redaction &redaction : page.redactions) {
            if (!redaction.isActive())
                continue;
            const QString &category = redaction.category.isEmpty() ? tally_key::unclassified : redaction.category;
            const QString source = redaction.source.isEmpty() ? QStringLiteral("auto") : redaction.source;
            const PageRect box =
                redaction.angle == 0 ? redaction.rect : _turnedBounds(redaction.rect, redaction.angle);
            const QString x = _formatPercent(box.left / page.imageWidth * 100);
            const QString y = _formatPercent(box.top / page.imageHeight * 100);
            const QString w = _formatPercent((box.right - box.left) / page.imageWidth * 100);
            const QString h = _formatPercent((box.bottom - box.top) / page.imageHeight * 100);
            line(QStringList{QString::number(page.page), cell(labelFor(categoryLabels(), category)),
                             cell(labelFor(sourceLabels(), source)), x, y, w, h}
                     .join(QLatin1Char(',')));
        }
    }
    return out;
}

} // namespace quendral
