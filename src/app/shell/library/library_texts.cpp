/*
 * Formats Library strings from numbers, dates and paths, with the English wording and plurals
 * built in.
 */
#include "shell/library/library_texts.h"

#include <array>

namespace quendral::library_texts {

QString monthName(int month)
{
    static const std::array<const char *, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The clamp keeps the index inside the table: month 0 gives index 0 and month 13 gives index
    // 11.
    return QString::fromLatin1(names[std::size_t(qBound(1, month, 12) - 1)]);
}

QString formatTime(QTime time)
{
    const int hour = time.hour();
    // Hour 12 stays as it is, so noon reads 12 PM, while 0 becomes 12 and 23 becomes 11.
    const int twelve = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    return QStringLiteral("%1:%2 %3")
        .arg(twelve)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString formatDay(const QDateTime &local)
{
    // No time zone is converted here; the date is taken as the caller's value carries it.
    const QDate date = local.date();
    return QStringLiteral("%1 %2, %3").arg(monthName(date.month())).arg(date.day()).arg(date.year());
}

QString pageCount(int pages)
{
    return QString::number(pages) + QStringLiteral(" page") + (pages == 1 ? QString() : QStringLiteral("s"));
}

QString pagesHeld(int held, int pages)
{
    return QString::number(held) + QStringLiteral(" of ") + pageCount(pages);
}

QString shareUnavailable(const QString &path)
{
    return QStringLiteral("Sharing is not available on this system. The file is saved at %1").arg(path);
}

QString noSuchPage(const QString &answer, int pages)
{
    return QStringLiteral("There is no page \"%1\": enter a number from 1 to %2.").arg(answer.trimmed()).arg(pages);
}

} // namespace quendral::library_texts
