#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace quendral {

// A time as the library index stores it: wall-clock fields down to the microsecond, and
// whether they are UTC or local. Keeping the fields (not an instant) lets an index that is
// loaded and saved again come out byte for byte the same.
class LibraryTime {
public:
    LibraryTime() = default;

    // Millisecond precision, as the clock gives it.
    static LibraryTime utc(const QDateTime &when);
    static LibraryTime local(const QDateTime &when);

    bool isNull() const { return !m_date.isValid(); }
    bool isUtc() const { return m_utc; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    // The microseconds beyond the millisecond, 0..999.
    int extraMicroseconds() const { return m_micros; }

    QDateTime toDateTime() const;
    // For ordering entries whatever their zone.
    qint64 microsecondsSinceEpoch() const;

    // 2026-01-02T03:04:05.678 then three more digits when the microseconds are not zero,
    // then Z for UTC.
    QString toIsoString() const;
    // Only the form toIsoString() writes, with 3 or 6 fraction digits; nothing else.
    static std::optional<LibraryTime> fromIsoString(const QString &text);

    bool operator==(const LibraryTime &other) const = default;

private:
    LibraryTime(QDate date, QTime time, int micros, bool utc);

    QDate m_date;
    QTime m_time;
    int m_micros = 0;
    bool m_utc = true;
};

} // namespace quendral
