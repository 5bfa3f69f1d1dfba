#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "workspace/export/printer.h"

#include <optional>

namespace quendral::export_text {

// "Detection did not finish on page 2. Nothing was exported." and its retry line; pages 0-based.
QString incompleteDetection(const QList<int> &pages);
// The question after acknowledged OCR failures; pages counted from 1.
QString unscannedPages(const QList<int> &failedPages);
// The lines of "Removed Redactions": pages counted from 1, cleared pages ascending.
QString removedRedactions(int total, const QList<int> &pagesWithRemovals, const QList<int> &clearedPages);
// 2026-03-05T14:07:09+05:30: the offset is written by hand, since Qt's ISO form writes "Z"
// for a zero offset.
QString exportTimestamp(const QDateTime &localTime);
// The log beside a PDF: a final ".pdf" in any case becomes "_redaction_log.csv", and a name
// without one gets it appended, so the log's name never equals the PDF's.
QString redactionLogPath(const QString &pdfPath);
QString firstLine(const QString &text);
// What the user is told after Print: nothing when the print program took the file (or is
// still at it), else why printing did not happen.
std::optional<QString> printMessage(const PrintResult &result);
// Share found no program to take the files; the export itself stands, so say where it is.
QString shareUnavailable(const QString &pdfPath);
// Where the export already wrote its files, for the hand-over sheet: "Already saved in <folder>:
// <pdf> and its redaction log <csv>." (without a log, the PDF alone).
QString savedWhere(const QString &pdfPath, const std::optional<QString> &csvPath);
// The same when the sheet closes without a choice: the files stay where they are.
QString keptWhere(const QString &pdfPath, const std::optional<QString> &csvPath);

} // namespace quendral::export_text
