/*
 * Compares the sentences, timestamps and file names made for an export with exact expected
 * strings. Each test is a pair: the _data function fills a table, and the test function fetches
 * one row, calls the tested code and compares the whole result. Rows share no state, so one can be
 * added or changed alone. Columns are fetched by name and type, so a change to either has to be
 * made in both functions. Page numbers need care: the incomplete-detection text is given numbers
 * from 0, the other texts numbers from 1.
 */
#include "tst_export_texts.h"

#include "workspace/export/export_texts.h"
#include "workspace/page_doubts.h"

#include <QTest>
#include <QTimeZone>

using namespace quendral;

void ExportTextsTest::incompleteDetection_data()
{
    // The list counts pages from 0 and the text from 1, so {0, 3} has to come out as "pages 1, 4".
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QString>("text");
    QTest::newRow("one page keeps page singular") << QList<int>{1} << QStringLiteral(
        "Detection did not finish on page 2. Nothing was exported.\n\nRun \"Redact all PII\" again to retry.");
    QTest::newRow("pages 1 and 4 counted from 1, plural") << QList<int>{0, 3} << QStringLiteral(
        "Detection did not finish on pages 1, 4. Nothing was exported.\n\nRun \"Redact all PII\" again to retry.");
}

void ExportTextsTest::incompleteDetection()
{
    QFETCH(QList<int>, pages);
    QFETCH(QString, text);
    QCOMPARE(export_text::incompleteDetection(pages), text);
}

void ExportTextsTest::unscannedPages_data()
{
    // Here the numbers are already those the user reads: {3} is printed as "Page 3". Adding one,
    // as the incomplete-detection text does, would name the wrong page.
    QTest::addColumn<QList<int>>("failed");
    QTest::addColumn<QString>("text");
    QTest::newRow("one failed page says was") << QList<int>{3} << QStringLiteral(
        "Page 3 was not scanned for sensitive information because OCR failed.\n\nExport anyway?");
    QTest::newRow("two failed pages say were") << QList<int>{2, 5} << QStringLiteral(
        "Pages 2, 5 were not scanned for sensitive information because OCR failed.\n\nExport anyway?");
}

void ExportTextsTest::unscannedPages()
{
    QFETCH(QList<int>, failed);
    QFETCH(QString, text);
    QCOMPARE(export_text::unscannedPages(failed), text);
}

void ExportTextsTest::pageDoubts_data()
{
    QTest::addColumn<QList<int>>("noWords");
    QTest::addColumn<QList<int>>("fewWords");
    QTest::addColumn<QList<int>>("drawnWithErrors");
    QTest::addColumn<QList<int>>("orientationUnknown");
    QTest::addColumn<QList<int>>("writingUnread");
    QTest::addColumn<QString>("lines"); // before the closing advice; "" = no question at all
    const QList<int> none;
    // With all five lists empty the whole text is empty, the closing advice included.
    QTest::newRow("nothing in doubt asks nothing") << none << none << none << none << none << QString();
    QTest::newRow("one page without words") << QList<int>{2} << none << none << none << none
                                            << QStringLiteral("OCR found no words on page 2, though it holds ink.");
    QTest::newRow("pages with few words, plural")
        << none << QList<int>{3, 5} << none << none << none
        << QStringLiteral("OCR read far fewer words on pages 3, 5 than their ink suggests.");
    QTest::newRow("handwritten values on two pages")
        << none << none << none << none << QList<int>{1, 2}
        << QStringLiteral("OCR could not read what looks like writing on pages 1, 2, such as values filled in by hand.");
    // The lines do not follow the order of the columns: unread writing comes third though its
    // column is last, and pages with errors come last though their column is third.
    QTest::newRow("every kind, one line each in a fixed order")
        << QList<int>{1} << QList<int>{4} << QList<int>{2, 6} << QList<int>{7} << QList<int>{8}
        << QStringLiteral("OCR found no words on page 1, though it holds ink.\n"
                          "OCR read far fewer words on page 4 than its ink suggests.\n"
                          "OCR could not read what looks like writing on page 8, such as values filled in by hand.\n"
                          "It could not be told which way up page 7 lies, so its text may be misread.\n"
                          "Pages 2, 6 have errors in the PDF and may not show everything they hold.");
}

void ExportTextsTest::pageDoubts()
{
    QFETCH(QList<int>, noWords);
    QFETCH(QList<int>, fewWords);
    QFETCH(QList<int>, drawnWithErrors);
    QFETCH(QList<int>, orientationUnknown);
    QFETCH(QList<int>, writingUnread);
    QFETCH(QString, lines);
    // The five lists have one type and are matched to PageDoubts by position alone, so two swapped
    // lists would still compile. Rows that fill different lists with different pages are what
    // shows a swap.
    const QString text = pageDoubtsText(PageDoubts{noWords, fewWords, drawnWithErrors, orientationUnknown, writingUnread});
    QCOMPARE(text, lines.isEmpty() ? QString()
                                   : lines + QStringLiteral("\n\nText there was not checked for sensitive information "
                                                            "and may be exported readable. Review those pages and "
                                                            "black out by hand what must stay hidden."));
}

void ExportTextsTest::removedRedactions_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QList<int>>("cleared");
    QTest::addColumn<QString>("text");
    const QString tail = QStringLiteral("\n\nThese items will be VISIBLE in the exported file.");
    QTest::newRow("one removal singular") << 1 << QList<int>{2} << QList<int>{}
                                          << QStringLiteral("You removed 1 redaction on page 2.") + tail;
    QTest::newRow("three on two pages plural") << 3 << QList<int>{1, 4} << QList<int>{}
                                               << QStringLiteral("You removed 3 redactions on pages 1, 4.") + tail;
    // The two nouns are counted apart: the total decides between "redaction" and "redactions", the
    // number of pages between "page" and "pages".
    QTest::newRow("two on one page: redactions, page") << 2 << QList<int>{3} << QList<int>{}
                                                       << QStringLiteral("You removed 2 redactions on page 3.") + tail;
    // With a total of 0 the "You removed" sentence is left out, and each cleared page gets its own
    // line.
    QTest::newRow("cleared pages only have their own lines")
        << 0 << QList<int>{} << QList<int>{2, 3}
        << QStringLiteral("Page 2: all redactions cleared.\nPage 3: all redactions cleared.") + tail;
    QTest::newRow("removals then cleared") << 1 << QList<int>{1} << QList<int>{2}
                                           << QStringLiteral("You removed 1 redaction on page 1.\nPage 2: all redactions cleared.") +
                                                  tail;
}

void ExportTextsTest::removedRedactions()
{
    QFETCH(int, total);
    QFETCH(QList<int>, pages);
    QFETCH(QList<int>, cleared);
    QFETCH(QString, text);
    QCOMPARE(export_text::removedRedactions(total, pages, cleared), text);
}

void ExportTextsTest::exportTimestamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    const QDate date(2026, 3, 5);
    // The 876 milliseconds have to be cut off, not rounded up: the expected second stays 09.
    const QTime time(14, 7, 9, 876);
    // QTimeZone takes seconds east of UTC: 5 × 3600 + 30 × 60 = 19800 is +05:30, and zones west of
    // it are negative, so -12600 is -03:30.
    QTest::newRow("+05:30 and no fraction") << QDateTime(date, time, QTimeZone(19800))
                                            << QStringLiteral("2026-03-05T14:07:09+05:30");
    QTest::newRow("-03:30 keeps the minutes unsigned")
        << QDateTime(date, time, QTimeZone(-12600)) << QStringLiteral("2026-03-05T14:07:09-03:30");
    // Qt's own ISO format would end a UTC time in Z, so the offset has to be written out
    // separately.
    QTest::newRow("zero offset is +00:00, never Z") << QDateTime(date, time, QTimeZone::utc())
                                                    << QStringLiteral("2026-03-05T14:07:09+00:00");
    QTest::newRow("-03:00") << QDateTime(date, time, QTimeZone(-10800))
                            << QStringLiteral("2026-03-05T14:07:09-03:00");
}

void ExportTextsTest::exportTimestamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(export_text::exportTimestamp(time), text);
}

void ExportTextsTest::redactionLogPath_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("log");
    QTest::newRow("lower-case .pdf replaced") << QStringLiteral("/d/contract.pdf") << QStringLiteral("/d/contract_redaction_log.csv");
    QTest::newRow(".PDF in capitals replaced") << QStringLiteral("/d/SCAN.PDF") << QStringLiteral("/d/SCAN_redaction_log.csv");
    QTest::newRow("no .pdf: appended, never the PDF's own name")
        << QStringLiteral("/d/report") << QStringLiteral("/d/report_redaction_log.csv");
    QTest::newRow("other suffix kept, log appended") << QStringLiteral("/d/report.txt")
                                                     << QStringLiteral("/d/report.txt_redaction_log.csv");
    // One suffix is taken off and no more: the first ".pdf" stays as part of the name.
    QTest::newRow("only the final .pdf") << QStringLiteral("/d/a.pdf.pdf") << QStringLiteral("/d/a.pdf_redaction_log.csv");
}

void ExportTextsTest::redactionLogPath()
{
    QFETCH(QString, pdf);
    QFETCH(QString, log);
    QCOMPARE(export_text::redactionLogPath(pdf), log);
    // Were the two paths equal, writing the log would overwrite the exported PDF.
    QVERIFY(export_text::redactionLogPath(pdf) != pdf);
}
