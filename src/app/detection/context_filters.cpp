#include "context_filters.h"

#include "services/ecma_regex.h"
#include "services/entity_kinds.h"

#include <QHash>

#include <array>

namespace quendral {

namespace {

// The date readers of the birth-date check.
struct FilterPatterns {
    static constexpr EcmaFlags caseless = EcmaFlag::caseInsensitive;

    QRegularExpression monthDayYear = ecmaRegex(uR"((\d{2})[/.-](\d{2})[/.-](\d{4}))");
    QRegularExpression yearMonthDay = ecmaRegex(uR"((\d{4})-(\d{2})-(\d{2}))");
    QRegularExpression monthNameDate = ecmaRegex(
        uR"((January|February|March|April|May|June|July|August|September|October|November|December)\s+(\d{1,2}),\s+(\d{4}))",
        caseless);
    // What ends just before the date of a deed, a treaty or a form: "dated", "signed on",
    // "effective as of".
    QRegularExpression deedWordBefore = ecmaRegex(
        uR"(\b(?:dated|adopted|signed|effective|issued|revised)\b[\s:,(]*(?:(?:on|as\s+of)\s+)?\z)", caseless);
    // What ends just before a date that bounds a group of people rather than dates one of
    // them: "born before January 2, 1959", "on or after".
    QRegularExpression boundWordBefore =
        ecmaRegex(uR"(\b(?:before|after|prior\s+to|until|since)[\s:,]*\z)", caseless);
    // A street's words end at a comma or at its unit.
    QRegularExpression streetEnd = ecmaRegex(uR"(,|\b(?:apt|suite|ste|unit|pmb)\b|#)", caseless);
    QRegularExpression houseNumber = ecmaRegex(uR"(^\d{1,5}\s)");
};

const FilterPatterns &filterPatterns()
{
    static const FilterPatterns instance;
    return instance;
}

// Each kind's rejection pattern, compiled once, by type word.
const QHash<QString, QRegularExpression> &rejections()
{
    static const QHash<QString, QRegularExpression> compiled = [] {
        QHash<QString, QRegularExpression> byType;
        for (const EntityKind &kind : entityKinds()) {
            if (!kind.type.isEmpty() && !kind.rejection.isEmpty())
                byType.insert(kind.type, ecmaRegex(kind.rejection, EcmaFlag::caseInsensitive));
        }
        return byType;
    }();
    return compiled;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date with month 1..12 (H. Hinnant's method).
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The day number of year/month/day with an out-of-range month carried into the year first and
// then an out-of-range day into the months, as calendar constructors do: month 13 is January
// of the next year, day 0 the last day of the month before, 29 February of a common year is
// 1 March. QDate would call such dates invalid, and an invalid QDate sorts before every date.
qint64 rolledDayNumber(qint64 year, qint64 month, qint64 day)
{
    const qint64 monthIndex = month - 1;
    const qint64 carry = floorDiv(monthIndex, 12);
    return daysFromCivil(year + carry, monthIndex - carry * 12 + 1, 1) + day - 1;
}

std::optional<qint64> dateInText(const QString &text)
{
    const FilterPatterns &p = filterPatterns();
    if (const QRegularExpressionMatch m = p.monthDayYear.match(text); m.hasMatch())
        return rolledDayNumber(m.capturedView(3).toInt(), m.capturedView(1).toInt(), m.capturedView(2).toInt());
    if (const QRegularExpressionMatch m = p.yearMonthDay.match(text); m.hasMatch())
        return rolledDayNumber(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    if (const QRegularExpressionMatch m = p.monthNameDate.match(text); m.hasMatch()) {
        static const std::array<QString, 12> months{
            QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
            QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
            QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
            QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december"),
        };
        // Case folding, not toLower: the caseless pattern also accepts "ſeptember" (long s).
        const QStringView monthName = m.capturedView(1);
        for (qsizetype i = 0; i < qsizetype(months.size()); ++i) {
            if (monthName.compare(months[i], Qt::CaseInsensitive) == 0)
                return rolledDayNumber(m.capturedView(3).toInt(), i + 1, m.capturedView(2).toInt());
        }
    }
    return std::nullopt;
}

// Whether the hit stands right after a word that dates a deed, a treaty or a form, or after
// one that makes it a bound ("born before").
bool datesADeed(const QString &matched, const QString &context)
{
    if (matched.isEmpty())
        return false;
    for (qsizetype at = context.indexOf(matched); at >= 0; at = context.indexOf(matched, at + 1)) {
        const QString before = context.left(at);
        if (filterPatterns().deedWordBefore.match(before).hasMatch()
            || filterPatterns().boundWordBefore.match(before).hasMatch())
            return true;
    }
    return false;
}

// Whether an address hit's words between its number and its end are a sentence: a lower-case
// word that only sentences hold, or three lower-case words ("4 List first and circle the").
// A street written in capitals, or in lower case as "42 elm ave", stays a street.
bool isRunningText(const QString &matched)
{
    const FilterPatterns &p = filterPatterns();
    const QRegularExpressionMatch number = p.houseNumber.match(matched);
    if (!number.hasMatch())
        return false;
    QString street = matched.sliced(number.capturedEnd());
    if (const QRegularExpressionMatch end = p.streetEnd.match(street); end.hasMatch())
        street.truncate(end.capturedStart());
    static const QStringList sentenceWords{
        QStringLiteral("and"),  QStringLiteral("or"),   QStringLiteral("to"),   QStringLiteral("the"),
        QStringLiteral("a"),    QStringLiteral("an"),   QStringLiteral("if"),   QStringLiteral("is"),
        QStringLiteral("are"),  QStringLiteral("was"),  QStringLiteral("be"),   QStringLiteral("you"),
        QStringLiteral("your"), QStringLiteral("for"),  QStringLiteral("with"), QStringLiteral("from"),
        QStringLiteral("in"),   QStringLiteral("on"),   QStringLiteral("at"),   QStringLiteral("by"),
        QStringLiteral("as"),   QStringLiteral("this"), QStringLiteral("that"), QStringLiteral("not"),
        QStringLiteral("then"), QStringLiteral("than"), QStringLiteral("any"),  QStringLiteral("each"),
    };
    int lowerWords = 0;
    for (const QString &trimmed : street.simplified().split(u' ', Qt::SkipEmptyParts)) {
        if (!trimmed.front().isLower())
            continue;
        if (sentenceWords.contains(trimmed))
            return true;
        ++lowerWords;
    }
    return lowerWords >= 3;
}

} // namespace

bool _isDobPlausible(const QString &text, const Clock &clock)
{
    const std::optional<qint64> date = dateInText(text);
    if (!date)
        return false;
    const QDate today = clock.now().toLocalTime().date();
    return *date < rolledDayNumber(today.year() - 10, today.month(), today.day());
}

ContextFilter contextFilter(const std::optional<QString> &type, PersonNamePredicate isLikelyPersonName,
                            const Clock &clock)
{
    const EntityKind *kind = type ? entityKindOfType(*type) : nullptr;
    if (!kind)
        return {};
    std::optional<QRegularExpression> rejection;
    if (const auto own = rejections().constFind(kind->type); own != rejections().cend())
        rejection = *own;
    const auto accepted = [rejection](const QString &context) {
        return !rejection || !rejection->match(context).hasMatch();
    };
    switch (kind->check) {
    case ContextCheck::personName:
        Q_ASSERT(isLikelyPersonName);
        if (!isLikelyPersonName)
            return {};
        return [accepted, isLikelyPersonName = std::move(isLikelyPersonName)](const QString &matched,
                                                                              const QString &context) {
            return accepted(context) && isLikelyPersonName(matched);
        };
    case ContextCheck::birthDate:
        return [accepted, &clock](const QString &matched, const QString &context) {
            return accepted(context) && !datesADeed(matched, context) && _isDobPlausible(matched, clock);
        };
    case ContextCheck::street:
        return [accepted](const QString &matched, const QString &context) {
            return accepted(context) && !isRunningText(matched);
        };
    case ContextCheck::none:
        break;
    }
    if (!rejection)
        return {};
    return [accepted](const QString &, const QString &context) { return accepted(context); };
}

QList<QRegularExpression> contextFilterPatterns()
{
    QList<QRegularExpression> patterns;
    for (const EntityKind &kind : entityKinds()) {
        if (const auto rejection = rejections().constFind(kind.type); rejection != rejections().cend())
            patterns.append(*rejection);
    }
    const FilterPatterns &p = filterPatterns();
    patterns += {p.monthDayYear, p.yearMonthDay, p.monthNameDate, p.deedWordBefore, p.boundWordBefore, p.streetEnd, p.houseNumber};
    return patterns;
}

} // namespace quendral
