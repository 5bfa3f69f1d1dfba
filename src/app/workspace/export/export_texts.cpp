/*
 * Composes the sentences the export shows, along with the log's timestamp and file name. The
 * functions keep no state of their own and work from their arguments; the path helpers only format
 * names and do not check that a file exists. Page lists come in two forms: incompleteDetection
 * takes indexes counted from 0 and adds 1, while the other messages print the numbers as given.
 */
#include "workspace/export/export_texts.h"

#include <QDir>
#include <QFileInfo>

#include "services/ecma_regex.h"

#include <QRegularExpression>
#include <QStringList>

namespace quendral::export_text {

namespace {

// `add` shifts each number before printing: {0, 2} with 1 gives "1, 3".
QString joined(const QList<int> &numbers, int add)
{
    QStringList parts;
    for (int n : numbers)
        parts.append(QString::number(n + add));
    return parts.join(QStringLiteral(", "));
}

QString plural(qsizetype n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

} // namespace

QString incompleteDetection(const QList<int> &pages)
{
    return QStringLiteral("Detection did not finish on page") + (pages.size() > 1 ? QStringLiteral("s") : QString()) +
           QLatin1Char(' ') + joined(pages, 1) + QStringLiteral(". Nothing was exported.\n\nRun \"Redact all PII\" again to retry.");
}

QString unscannedPages(const QList<int> &failedPages)
{
    const bool one = failedPages.size() == 1;
    return QStringLiteral("Page") + plural(failedPages.size()) + QLatin1Char(' ') + joined(failedPages, 0) +
           (one ? QStringLiteral(" was") : QStringLiteral(" were")) +
           QStringLiteral(" not scanned for sensitive information because OCR failed.\n\nExport anyway?");
}

// The count line is left out when total is 0, while the closing warning is always there. A total
// of 2 on page 3 reads "You removed 2 redactions on page 3."
QString removedRedactions(int total, const QList<int> &pagesWithRemovals, const QList<int> &clearedPages)
{
    QStringList lines;
    if (total > 0)
        lines.append(QStringLiteral("You removed %1 redaction%2 on page%3 %4.")
                         .arg(total)
                         .arg(plural(total), plural(pagesWithRemovals.size()), joined(pagesWithRemovals, 0)));
    for (int page : clearedPages)
        lines.append(QStringLiteral("Page %1: all redactions cleared.").arg(page));
    lines.append(QString());
    lines.append(QStringLiteral("These items will be VISIBLE in the exported file."));
    return lines.join(QLatin1Char('\n'));
}

QString exportTimestamp(const QDateTime &localTime)
{
    // The sign is set apart from the digits, so the divisions work on a positive number: -12600
    // seconds become 210 minutes and then "-03:30".
    const int offset = localTime.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return localTime.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString redactionLogPath(const QString &pdfPath)
{
    // The suffix matches in any case, and only at the end: "a.PDF" gives "a_redaction_log.csv",
    // while "scan" just gets the ending appended.
    static const QRegularExpression pdfSuffix = ecmaRegex(QStringLiteral("\\.pdf$"), EcmaFlag::caseInsensitive);
    const QRegularExpressionMatch match = pdfSuffix.match(pdfPath);
    if (match.hasMatch())
        return pdfPath.left(match.capturedStart()) + QStringLiteral("_redaction_log.csv");
    return pdfPath + QStringLiteral("_redaction_log.csv");
}

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

// nullopt means there is nothing to tell; a print that timed out is treated like one that was
// sent.
std::optional<QString> printMessage(const PrintResult &result)
{
    switch (result.outcome) {
    case PrintOutcome::Sent:
    case PrintOutcome::TimedOut:
        return std::nullopt;
    case PrintOutcome::Unavailable:
        return QStringLiteral("Printing is not available: install the cups-client package.");
    case PrintOutcome::Failed:
        break;
    }
    if (result.message.isEmpty())
        return QStringLiteral("Printing failed.");
    return QStringLiteral("Printing failed: ") + firstLine(result.message);
}

QString shareUnavailable(const QString &pdfPath)
{
    return QStringLiteral("Sharing is not available on this system. The PDF is saved at %1").arg(pdfPath);
}

namespace {

// Names the folder once, from the PDF, and adds only the log's file name. That holds because
// redactionLogPath keeps the log in the PDF's folder.
QString filesIn(const QString &pdfPath, const std::optional<QString> &csvPath, const QString &logJoin)
{
    const QFileInfo pdf(pdfPath);
    QString text = QDir::toNativeSeparators(pdf.absolutePath()) + QStringLiteral(": ") + pdf.fileName();
    if (csvPath)
        text += logJoin + QFileInfo(*csvPath).fileName();
    return text;
}

} // namespace

QString savedWhere(const QString &pdfPath, const std::optional<QString> &csvPath)
{
    return QStringLiteral("Already saved in ") + filesIn(pdfPath, csvPath, QStringLiteral(" and its redaction log ")) +
           QLatin1Char('.');
}

QString keptWhere(const QString &pdfPath, const std::optional<QString> &csvPath)
{
    return (csvPath ? QStringLiteral("The PDF and its redaction log stay in ") : QStringLiteral("The PDF stays in ")) +
           filesIn(pdfPath, csvPath, QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace quendral::export_text
