#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

namespace quendral::library_texts {

// Fixed English tables, not the locale: the dates read the same on every desktop.
// Month 1..12; below 1 reads as January, above 12 as December.
QString monthName(int month);
// 12-hour clock: 0:05 is "12:05 AM", 13:09 is "1:09 PM".
QString formatTime(QTime time);
// "Mar 7, 2026" for a local time.
QString formatDay(const QDateTime &local);
// "1 page", "0 pages", "12 pages".
QString pageCount(int pages);
// "1 of 3 pages": a redacted PDF that holds only some of the document's pages.
QString pagesHeld(int held, int pages);
// Share with nothing on the desktop to take the file: where the file is instead.
QString shareUnavailable(const QString &path);
// "Go to page" with a number the document does not have.
QString noSuchPage(const QString &answer, int pages);

} // namespace quendral::library_texts
