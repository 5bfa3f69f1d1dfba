/*
 * Converts between QDateTime, stored date and time fields, and ISO text. The two factories split
 * an instant into fields in the chosen zone with zero extra microseconds, while parsing fills
 * those in from the text. Writing prints the fields directly, with no zone conversion, so parsed
 * text is written back from the same numbers.
 */
#include "library_time.h"

namespace quendral {

namespace {

// Digits at [pos, pos + count) as a number, or -1 when any is not an ASCII digit.
int digitsAt(const QString &text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(pos + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

LibraryTime::LibraryTime(QDate date, QTime time, int micros, bool utc)
    : m_date(date), m_time(time), m_micros(micros), m_utc(utc)
{
}

LibraryTime LibraryTime::utc(const QDateTime &when)
{
    const QDateTime u = when.toUTC();
    return LibraryTime(u.date(), u.time(), 0, true);
}

LibraryTime LibraryTime::local(const QDateTime &when)
{
    const QDateTime l = when.toLocalTime();
    return LibraryTime(l.date(), l.time(), 0, false);
}

QDateTime LibraryTime::toDateTime() const
{
    return QDateTime(m_date, m_time, m_utc ? Qt::UTC : Qt::LocalTime);
}

qint64 LibraryTime::microsecondsSinceEpoch() const
{
    // QDateTime stops at milliseconds, so the rest is added after scaling: 5 ms with 7 extra gives
    // 5007.
    return toDateTime().toMSecsSinceEpoch() * 1000 + m_micros;
}

QString LibraryTime::toIsoString() const
{
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", m_date.year(), m_date.month(), m_date.day(),
                                     m_time.hour(), m_time.minute(), m_time.second(), m_time.msec());
    // Padded to three digits, so 7 extra microseconds after .678 give .678007; zero adds nothing.
    if (m_micros != 0)
        text += QString::asprintf("%03d", m_micros);
    if (m_utc)
        text += QLatin1Char('Z');
    return text;
}

std::optional<LibraryTime> LibraryTime::fromIsoString(const QString &text)
{
    // YYYY-MM-DDTHH:MM:SS.fff is 23 characters.
    constexpr qsizetype base = 23;
    qsizetype length = text.size();
    // The length test keeps back() off an empty string.
    const bool utc = length > 0 && text.back() == u'Z';
    if (utc)
        --length;
    // Must come before the fixed-position reads below, which need at least 23 characters. With six
    // fraction digits and a Z, 27 characters drop to 26 and pass.
    if (length != base && length != base + 3)
        return std::nullopt;
    const auto at = [&](qsizetype i, char16_t c) { return text.at(i) == c; };
    if (!at(4, u'-') || !at(7, u'-') || !at(10, u'T') || !at(13, u':') || !at(16, u':') || !at(19, u'.'))
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    const int msec = digitsAt(text, 20, 3);
    const int micros = length == base ? 0 : digitsAt(text, 23, 3);
    // Only -1 marks a bad field, so zeros such as midnight pass here.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || msec < 0 || micros < 0)
        return std::nullopt;
    // Digits alone would let through 2026-02-30 or hour 24.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, msec))
        return std::nullopt;
    return LibraryTime(QDate(year, month, day), QTime(hour, minute, second, msec), micros, utc);
}

} // namespace quendral
