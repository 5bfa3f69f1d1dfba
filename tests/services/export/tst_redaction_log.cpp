/*
 * Compares the text of the CSV redaction log with exact expected output. The helpers build a page
 * of black-outs from parallel lists, hand it to ExportService with a fixed timestamp, and cut the
 * resulting text into rows or spreadsheet cells. Separate tests cover the header, the geometry of
 * rows, counting, percentage rounding, the sine and cosine behind turned boxes, and the quoting of
 * cells. rowsOf relies on a header of eight lines, so a change to the header has to be carried
 * into the helpers too.
 */
#include "tst_redaction_log.h"

#include "services/export/export_service.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quendral;

// Lets a whole page travel as a column of test data in writesOneRowPerBlackOut_data.
Q_DECLARE_METATYPE(RedactionLogPage)

namespace {

// The three lines here and the three of kTrailer enclose two lines that vary, the total and the
// category summary, which makes eight before the first row.
const QString kHeader = QStringLiteral("# Redaction Log\n"
                                       "# File: scan.pdf\n"
                                       "# Exported: 2025-03-07T09:15:02+01:00\n");
const QString kTrailer = QStringLiteral("# Positions are axis-aligned bounding boxes\n"
                                        "# Redacted with Quendral AI (Sovanto AI)\n"
                                        "page,category,source,x_pct,y_pct,w_pct,h_pct\n");

QString csv(const QList<RedactionLogPage> &pages, const QString &fileName = QStringLiteral("scan.pdf"))
{
    return ExportService::generateRedactionLogCsv(QStringLiteral("2025-03-07T09:15:02+01:00"), fileName, pages);
}

// A missing category or source leaves the black-out untagged.
RedactionLogPage logPage(double width, double height, QList<PageRect> rects, QList<double> angles = {},
                         QStringList categories = {}, QStringList sources = {}, int page = 1)
{
    RedactionLogPage logged{page, width, height, {}};
    for (qsizetype i = 0; i < rects.size(); ++i) {
        Redaction redaction;
        // The log numbers pages from 1, while a black-out counts them from 0.
        redaction.page = page - 1;
        redaction.rect = rects[i];
        redaction.angle = angles.value(i, 0.0);
        redaction.category = categories.value(i);
        redaction.source = sources.value(i);
        logged.redactions.append(redaction);
    }
    return logged;
}

// On this page size one percent is 25.5 wide and 33 high, so a box of 255 by 330 reads as 10.0 by
// 10.0.
RedactionLogPage letterPage(QList<PageRect> rects, QList<double> angles = {}, QStringList categories = {},
                            QStringList sources = {}, int page = 1)
{
    return logPage(2550, 3300, rects, angles, categories, sources, page);
}

QStringList rowsOf(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast(); // after the final line feed
    return lines.mid(8);
}

// The cells of one line as a spreadsheet reads them by RFC 4180.
QStringList cellsOf(const QString &line)
{
    QStringList cells{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside quotes, "" stands for one quote character and must be tested before the closing
        // quote; otherwise the first of the pair would end the cell and a later comma would split
        // it. Elsewhere a quote opens a cell only while that cell is still empty, so "a,b" gives
        // one cell and a"b keeps its quote.
        if (quoted && c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"')
            cells.last() += c, ++i;
        else if (c == u'"' && (quoted || cells.last().isEmpty()))
            quoted = !quoted;
        else if (c == u',' && !quoted)
            cells.append(QString());
        else
            cells.last() += c;
    }
    return cells;
}

} // namespace

// Without pages the summary line still appears, as a bare "# ". Each line-break character in the
// file name turns into one space, so \r\n leaves two.
void RedactionLogTest::writesTheHeaderWithoutRecords()
{
    QCOMPARE(csv({}), kHeader + QStringLiteral("# Total redactions: 0\n# \n") + kTrailer);
    // A line break in the file name must not start a line of its own.
    QVERIFY(csv({}, QStringLiteral("a\nb\r\nc.pdf")).contains(QStringLiteral("\n# File: a b  c.pdf\n")));
}

void RedactionLogTest::writesOneRowPerBlackOut_data()
{
    QTest::addColumn<RedactionLogPage>("page");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("axis-aligned ssn")
        << letterPage({{100, 200, 300, 250}}, {0}, {"ssn"}, {"auto"})
        << QStringList{"1,SSN,Auto-detected,3.9,6.1,7.8,1.5"};
    // The box is 400 by 100 around (1200, 1050). Turned, it is 100 by 400 and starts at (1150,
    // 850), which is 45.1 and 25.8 percent.
    QTest::newRow("pi/2 swaps the extents")
        << letterPage({{1000, 1000, 1400, 1100}}, {std::numbers::pi / 2}, {"names"}, {"names-list"})
        << QStringList{"1,Name,Protect-names list,45.1,25.8,3.9,12.1"};
    // The series gives about 0.00693 for the sine of pi, so the height grows from 100 to 100 +
    // 1000 * 0.00693 = 106.9, or 3.2 percent, and the top moves up by half of that growth.
    QTest::newRow("pi by the series grows the box; angle 0 does not")
        << letterPage({{1000, 1000, 2000, 1100}, {1000, 1000, 2000, 1100}}, {std::numbers::pi, 0}, {"phone", "phone"},
                      {"typed", "typed"})
        << QStringList{"1,Phone,Typed request,39.2,30.2,39.2,3.2", "1,Phone,Typed request,39.2,30.3,39.2,3.0"};
    // For 0.1 the height is about 100 * 0.995 + 400 * 0.0998 = 139.4, or 4.2 percent.
    QTest::newRow("0.0005 counts as no turn; 0.1 takes the short series")
        << letterPage({{1000, 1000, 1400, 1100}, {1000, 1000, 1400, 1100}}, {0.0005, 0.1}, {"email", "email"})
        << QStringList{"1,Email,Auto-detected,39.2,30.3,15.7,3.0", "1,Email,Auto-detected,39.1,29.7,16.0,4.2"};
    // The width is still 120 / 2550 = 4.7 percent; cutting the box at the page edge first would
    // give 100 / 2550 = 3.9.
    QTest::newRow("left clamped to 0, width kept whole")
        << letterPage({{-20, 100, 100, 200}}, {}, {"manual"}, {"manual"})
        << QStringList{"1,Manual,Manual box,0.0,3.0,4.7,3.0"};
    QTest::newRow("rows follow rects: missing category, source and angle")
        << letterPage({{0, 0, 255, 330}, {0, 0, 255, 330}, {0, 0, 255, 330}}, {}, {"card", "dob"}, {}, 4)
        << QStringList{"4,Card number,Auto-detected,0.0,0.0,10.0,10.0", "4,Date of birth,Auto-detected,0.0,0.0,10.0,10.0",
                       "4,Unclassified,Auto-detected,0.0,0.0,10.0,10.0"};
    QTest::newRow("unknown keys as themselves, a comma quoted")
        << letterPage({{0, 0, 255, 330}}, {}, {"tax,id"}, {"ocr,stamp"})
        << QStringList{"1,\"tax,id\",\"ocr,stamp\",0.0,0.0,10.0,10.0"};
    QTest::newRow("no page size (1 x 1) clamps to 100")
        << logPage(1.0, 1.0, {{10, 10, 20, 20}}, {}, {"ssn"}, {}, 2)
        << QStringList{"2,SSN,Auto-detected,100.0,100.0,100.0,100.0"};
}

void RedactionLogTest::writesOneRowPerBlackOut()
{
    QFETCH(RedactionLogPage, page);
    QFETCH(QStringList, rows);
    QCOMPARE(rowsOf(csv({page})), rows);
}

// Of the six black-outs, the one without a category gets a row but is not counted, so the total is
// 5. The key "custom" is counted, yet the summary leaves it out, so the summary's numbers add up
// to 4.
void RedactionLogTest::countsAndSummarisesCategories()
{
    const QList<RedactionLogPage> pages{
        letterPage({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, {}, {"manual", "ssn", "custom"}),
        letterPage({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, {}, {"ssn", "ssn"}, {}, 2),
    };
    const QString text = csv(pages);
    // The total counts categories (the key outside the table too), the summary lists table keys in table order.
    QVERIFY(text.startsWith(kHeader + QStringLiteral("# Total redactions: 5\n# SSN: 3, Manual: 1\n") + kTrailer));
    QCOMPARE(rowsOf(text).size(), 6);
    QVERIFY(text.endsWith(QLatin1Char('\n')));
}

void RedactionLogTest::logsOnlyActiveBlackOuts()
{
    // What the page no longer burns in is neither a row nor counted.
    RedactionLogPage page = letterPage({{0, 0, 255, 330}, {0, 0, 255, 330}, {0, 0, 255, 330}}, {},
                                       {"names", "ssn", "phone"}, {"auto", "auto", "typed"});
    page.redactions[0].state = RedactionState::removed;
    page.redactions[2].state = RedactionState::cleared;
    const QString text = csv({page});
    QVERIFY2(text.startsWith(kHeader + QStringLiteral("# Total redactions: 1\n# SSN: 1\n") + kTrailer), qPrintable(text));
    QCOMPARE(rowsOf(text), QStringList{"1,SSN,Auto-detected,0.0,0.0,10.0,10.0"});
}

void RedactionLogTest::summaryListsEveryLabelInItsOrder()
{
    // The keys stand in the exact reverse of the expected labels, so a summary in order of first
    // appearance would fail. An explicit "unclassified" key is counted, unlike a missing category.
    const QStringList keys{"unclassified", "manual", "insurance_id", "mrn", "passport", "card", "ein", "drivers_license",
                           "account_number", "dob", "address", "email", "phone", "ssn", "names"};
    const QList<PageRect> rects(keys.size(), PageRect{0, 0, 1, 1});
    const QString text = csv({letterPage(rects, {}, keys)});
    QVERIFY2(text.contains(QStringLiteral(
                 "\n# Name: 1, SSN: 1, Phone: 1, Email: 1, Address: 1, Date of birth: 1, Account number: 1, "
                 "Driver's license: 1, EIN: 1, Card number: 1, Passport: 1, MRN: 1, Insurance ID: 1, Manual: 1, "
                 "Unclassified: 1\n")),
             qPrintable(text));
}

void RedactionLogTest::formatsPercentages_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // 12.25 is exact in binary, so it is a real tie that must go up; 3.05 has no exact form, and
    // the double nearest to it lies below.
    QTest::newRow("exact tie goes up (printf would give 12.2)") << 12.25 << "12.3";
    QTest::newRow("3.05 is stored below the tie") << 3.05 << "3.0";
    QTest::newRow("0.25 goes up") << 0.25 << "0.3";
    QTest::newRow("negative zero prints without a sign") << -0.0 << "0.0";
    QTest::newRow("negative clamps to 0") << -5.0 << "0.0";
    QTest::newRow("above 100 clamps") << 150.0 << "100.0";
    QTest::newRow("not a number gives 100") << std::numeric_limits<double>::quiet_NaN() << "100.0";
    QTest::newRow("infinity clamps") << std::numeric_limits<double>::infinity() << "100.0";
}

void RedactionLogTest::formatsPercentages()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ExportService::_formatPercent(value), text);
}

void RedactionLogTest::keepsTheSeriesSineAndCosine()
{
    // The exact sine is 0 and the exact cosine -1. These tolerances are narrow enough to reject
    // both, so putting the standard functions in place of the series fails here and would also
    // alter logged positions.
    QVERIFY(std::abs(ExportService::_fullSin(std::numbers::pi) - 0.00693) < 1e-5);
    QVERIFY(std::abs(ExportService::_fullCos(std::numbers::pi) + 1.0000035) < 1e-6);
    QVERIFY(std::abs(ExportService::_fullSin(std::numbers::pi / 2) - 1) < 5e-6);
    // Reduced into (-pi, pi], also from below.
    QCOMPARE(ExportService::_fullSin(-std::numbers::pi / 6 - 4 * std::numbers::pi),
             ExportService::_fullSin(-std::numbers::pi / 6));
}

void RedactionLogTest::writesEveryCellAsTextASpreadsheetCannotRun_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("category"); // a key outside the table is written as it is
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("fileCells");
    QTest::addColumn<QStringList>("rowCells");

    // The whole line must come back as one cell; if a comma split it, "=1+2" would start a cell
    // and be read as a formula.
    QTest::newRow("formulas after commas in the file name")
        << "invoice,=1+2,@SUM(A1:A9),+cmd|calc!A0,-2+3.pdf" << "ssn" << "auto"
        << QStringList{"# File: invoice,=1+2,@SUM(A1:A9),+cmd|calc!A0,-2+3.pdf"}
        << QStringList{"1", "SSN", "Auto-detected", "3.9", "6.1", "7.8", "1.5"};
    QTest::newRow("quotes in the file name") << "say \"hi\", \"bye.pdf" << "manual" << "manual"
                                             << QStringList{"# File: say \"hi\", \"bye.pdf"}
                                             << QStringList{"1", "Manual", "Manual box", "3.9", "6.1", "7.8", "1.5"};
    // A leading apostrophe makes a spreadsheet take the cell as text. The rows from here on expect
    // it before =, @, +, -, tab and carriage return, while a comma alone calls for quoting without
    // it.
    QTest::newRow("formula starts in labels")
        << "scan.pdf" << "=HYPERLINK(\"http://x\")" << "@cmd" << QStringList{"# File: scan.pdf"}
        << QStringList{"1", "'=HYPERLINK(\"http://x\")", "'@cmd", "3.9", "6.1", "7.8", "1.5"};
    QTest::newRow("plus and minus") << "scan.pdf" << "+1" << "-1" << QStringList{"# File: scan.pdf"}
                                                          << QStringList{"1", "'+1", "'-1", "3.9", "6.1", "7.8", "1.5"};
    QTest::newRow("tab and carriage return") << "scan.pdf" << "\tx" << "\ry" << QStringList{"# File: scan.pdf"}
                                             << QStringList{"1", "'\tx", "'\ry", "3.9", "6.1", "7.8", "1.5"};
    QTest::newRow("a comma in a label") << "scan.pdf" << "a,b" << "typed" << QStringList{"# File: scan.pdf"}
                                        << QStringList{"1", "a,b", "Typed request", "3.9", "6.1", "7.8", "1.5"};
}

void RedactionLogTest::writesEveryCellAsTextASpreadsheetCannotRun()
{
    QFETCH(QString, fileName);
    QFETCH(QString, category);
    QFETCH(QString, source);
    QFETCH(QStringList, fileCells);
    QFETCH(QStringList, rowCells);
    // Splitting at line feeds only keeps the carriage return of the "\ry" row inside its line.
    const QStringList lines = csv({letterPage({{100, 200, 300, 250}}, {0}, {category}, {source})}, fileName)
                                  .split(u'\n');
    QCOMPARE(lines.size(), 10); // eight header lines, one row, and the final line feed
    QCOMPARE(cellsOf(lines.at(1)), fileCells);
    QCOMPARE(cellsOf(lines.at(8)), rowCells);
}
