/*
 * Exercises two cooperating steps of the engine: one infers unread rows from gaps in a column of
 * values, the other compares the total a page states with the values found and warns about a
 * shortfall. The tests build synthetic pages, call the steps directly on the bridge, and read the
 * outcome from its store and its warning list. Where both run, inference goes first and its count
 * is handed to the check, so that rows just placed count as found.
 */
#include "tst_completeness.h"

#include "detection/redaction_intent.h"
#include "matching_fixture.h"

#include <QTest>

using namespace quendral;

namespace {

// Filled in the order page (from 1), stated total, found count, found noun, missing count with its
// noun. Each arg() call replaces the lowest numbers left, so the order of the calls matters.
const QString kWarning = QStringLiteral(
    "⚠️ Page %1 states %2 entries but only %3 %4 were detected. %5 may have been missed — review this page manually.");

// A heading line, then one SSN per row of a column, centred at the given heights.
OcrPageBuilder columnPage(const QString &heading, const QList<double> &centres, double height = 20)
{
    // Rows become lines in the order of the list, so an unsorted list gives a page whose line
    // order differs from its geometry. A centre of 130 with height 20 spans 120 to 140.
    OcrPageBuilder page;
    page.line(heading, 10);
    int n = 0;
    // The running number makes each value distinct and keeps it at 11 characters, hence 110 pixels
    // wide.
    for (double centre : centres)
        page.line(QStringLiteral("123-45-%1").arg(1000 + n++), centre - height / 2, 100, height);
    return page;
}

QList<double> pendingCentres(MatchingDoc &doc, int page)
{
    // Reads the boxes placed on the page in the store's order, without sorting, so comparisons
    // also fix that order.
    QList<double> centres;
    for (const Redaction &box : doc.bridge.store().detected(page))
        centres.append(box.rect.centerY());
    return centres;
}

} // namespace

void CompletenessTest::initTestCase()
{
    useTestPreferences();
}

void CompletenessTest::statedTotal_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("stated"); // 0: no stated total

    QTest::newRow("entries total with a colon") << "Records total: 10" << 10;
    QTest::newRow("total entries") << "total entries 12" << 12;
    QTest::newRow("number first") << "12 items total" << 12;
    QTest::newRow("zero is no total") << "Total entries: 0" << 0;
    QTest::newRow("beyond 64 bits is no total") << "Total entries: 99999999999999999999" << 0;
    QTest::newRow("thousands separator ends the number") << "Items total: 1,234" << 1;
    QTest::newRow("nothing stated") << "Entries: 12" << 0;
    QTest::newRow("no Unicode digits") << QStringLiteral("Total rows ١٢") << 0;
}

void CompletenessTest::statedTotal()
{
    QFETCH(QString, line);
    QFETCH(int, stated);

    // EIN has no keywords, so every stated total is compared, however few hits there are.
    MatchingDoc doc({linesPage({QStringLiteral("Roster"), line})});
    // The final 0 says that no rows were inferred beforehand, so only pattern hits count as found.
    const std::optional<QString> warning =
        doc.bridge._checkEntityCompleteness(entity_type::ein, entityPattern(entity_type::ein), 0);
    if (stated == 0) {
        // No usable total must leave both traces empty: the returned text and the bridge's own
        // list.
        QVERIFY(!warning);
        QVERIFY(!doc.bridge.hasCompletenessWarnings());
        return;
    }
    QVERIFY(warning);
    // Only the start is compared here; the nouns and the missing count are covered by
    // warningTexts.
    QVERIFY2(warning->startsWith(QStringLiteral("⚠️ Page 1 states %1 entries but only 0 EIN").arg(stated)),
             qPrintable(*warning));
}

void CompletenessTest::warningTexts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("warning");

    QStringList nineSsns{QStringLiteral("SSN roster, records total: 10")};
    for (int i = 0; i < 9; ++i)
        nineSsns.append(QStringLiteral("123-45-%1").arg(6780 + i));
    // Nine values, 123-45-6780 to 123-45-6788, against a stated 10 leave one missing.
    QTest::newRow("one missing") << "SSN" << nineSsns
                                 << kWarning.arg(1).arg(10).arg(9).arg(QStringLiteral("SSN values"),
                                                                        QStringLiteral("1 value"));
    // Exactly one takes the singular, while 0 takes the plural in the next row. The stated 5 less
    // the 1 found gives "4 values".
    QTest::newRow("one found, verbatim grammar")
        << "EIN" << QStringList{"Total entries: 5", "12-3456789"}
        << kWarning.arg(1).arg(5).arg(1).arg(QStringLiteral("EIN value"), QStringLiteral("4 values"));
    QTest::newRow("none found") << "EIN" << QStringList{"Total entries: 5"}
                                << kWarning.arg(1).arg(5).arg(0).arg(QStringLiteral("EIN values"),
                                                                      QStringLiteral("5 values"));
    // The empty string stands for no warning, matching value_or() in the test.
    QTest::newRow("all found") << "EIN" << QStringList{"Total entries: 1", "12-3456789"} << QString();
}

void CompletenessTest::warningTexts()
{
    QFETCH(QString, type);
    QFETCH(QStringList, lines);
    QFETCH(QString, warning);

    MatchingDoc doc({linesPage(lines)});
    const std::optional<QString> result = doc.bridge._checkEntityCompleteness(type, entityPattern(type), 0);
    QCOMPARE(result.value_or(QString()), warning);
    QCOMPARE(doc.bridge.completenessWarnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
}

void CompletenessTest::keywordGate()
{
    const QRegularExpression &phone = entityPattern(entity_type::phone);
    // A single hit on a page that does not name the type is too weak to tie the total to phone
    // numbers, so nothing is reported.
    MatchingDoc one({linesPage({QStringLiteral("Total items 5"), QStringLiteral("555-123-4567")})});
    QVERIFY(!one.bridge._checkEntityCompleteness(entity_type::phone, phone, 0));

    // Two hits are enough without the keyword. They share one line, which shows that matches are
    // counted rather than lines: 5 - 2 = 3 missing.
    MatchingDoc two({linesPage({QStringLiteral("Total items 5"), QStringLiteral("555-123-4567 555-987-6543")})});
    QCOMPARE(two.bridge._checkEntityCompleteness(entity_type::phone, phone, 0),
             kWarning.arg(1).arg(5).arg(2).arg(QStringLiteral("Phone values"), QStringLiteral("3 values")));

    // With "phone" on the page, the single hit that was ignored above now brings a warning.
    MatchingDoc named({linesPage({QStringLiteral("Total items 5, phone list"), QStringLiteral("555-123-4567")})});
    QVERIFY(named.bridge._checkEntityCompleteness(entity_type::phone, phone, 0));
}

void CompletenessTest::columnGeometry_data()
{
    QTest::addColumn<QList<double>>("centres");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("stated");
    QTest::addColumn<QList<double>>("inferred");

    // The steps are 30, 30, 90 and 30, so the pitch is 30. The 90 step spans three pitches and has
    // room for two rows, at 160 + 30 and 160 + 60.
    QTest::newRow("two rows filled into the gap")
        << QList<double>{100, 130, 160, 250, 280} << 20.0 << 20 << QList<double>{190, 220};
    // Sorted steps are 10, 10, 20, 45, and the upper of the middle two, 20, is the pitch. 45 / 20
    // rounds to 2, so one row fits; it lies one pitch below 140, at 160, not halfway at 162.5.
    QTest::newRow("upper middle gap is the pitch")
        << QList<double>{100, 110, 130, 140, 185} << 10.0 << 20 << QList<double>{160};
    QTest::newRow("exactly 1.5 pitches is no gap")
        << QList<double>{100, 120, 140, 160, 190} << 20.0 << 20 << QList<double>{};
    QTest::newRow("1.6 pitches holds one row")
        << QList<double>{100, 120, 140, 160, 192} << 20.0 << 20 << QList<double>{180};
    // 50 / 20 = 2.5 rounds up to 3 pitches, which leaves two rows between the values.
    QTest::newRow("2.5 pitches hold two rows")
        << QList<double>{100, 120, 140, 160, 210} << 20.0 << 20 << QList<double>{180, 200};
    QTest::newRow("two rows are no column") << QList<double>{100, 300} << 20.0 << 20 << QList<double>{};
    // Six stated less five found allows one row, so the gap is filled from the top and 220 is left
    // out.
    QTest::newRow("the shortfall caps the rows")
        << QList<double>{100, 130, 160, 250, 280} << 20.0 << 6 << QList<double>{190};
    QTest::newRow("no shortfall") << QList<double>{100, 130, 160, 250, 280} << 20.0 << 5 << QList<double>{};
    // The pitch of 15 is under half of the height 40. Without that limit the step of 60 would
    // count as four pitches and receive three rows.
    QTest::newRow("a pitch below half the row height is no column")
        << QList<double>{100, 115, 130, 145, 205} << 40.0 << 20 << QList<double>{};
    QTest::newRow("unsorted rows are sorted by top")
        << QList<double>{250, 100, 280, 130, 160} << 20.0 << 20 << QList<double>{190, 220};
    // The stated total is the largest 32-bit int; the shortfall is only an upper limit, and the
    // gap still yields two rows.
    QTest::newRow("a huge stated total is bounded by the gap")
        << QList<double>{100, 130, 160, 250, 280} << 20.0 << 2147483647 << QList<double>{190, 220};
}

void CompletenessTest::columnGeometry()
{
    QFETCH(QList<double>, centres);
    QFETCH(double, height);
    QFETCH(int, stated);
    QFETCH(QList<double>, inferred);

    MatchingDoc doc({columnPage(QStringLiteral("SSN list, total entries: %1").arg(stated), centres, height)});
    // The returned count must equal the number of boxes placed, since callers pass it on to the
    // completeness check.
    QCOMPARE(doc.bridge._remediateByColumnInference(entity_type::ssn, entityPattern(entity_type::ssn)),
             inferred.size());
    const QList<Redaction> placed = doc.bridge.store().detected(0);
    QList<double> got;
    for (const PageRect &r : rectsOf(placed)) {
        got.append(r.centerY());
        // An inferred box takes the height and the left and right edges of the column's values.
        QCOMPARE(r.height(), height);
        QCOMPARE(r.left, 100.0);
        QCOMPARE(r.right, 100.0 + 11 * OcrPageBuilder::charWidth);
    }
    QCOMPARE(got, inferred);
    for (const Redaction &box : placed) {
        // No word was read at an inferred row, so its box carries a placeholder instead of a
        // value.
        QCOMPARE(box.text, QStringLiteral("[SSN]"));
        QCOMPARE(box.category, QStringLiteral("ssn"));
        QCOMPARE(box.source, QStringLiteral("auto"));
    }
}

void CompletenessTest::inferredRowsCloseTheShortfall()
{
    // Seven values with a gap of three pitches: two rows inferred, one still missing.
    const QList<double> seven{100, 130, 160, 190, 220, 310, 340};
    MatchingDoc doc({columnPage(QStringLiteral("SSN records total: 10"), seven)});
    const QRegularExpression &ssn = entityPattern(entity_type::ssn);
    const int inferred = doc.bridge._remediateByColumnInference(entity_type::ssn, ssn);
    QCOMPARE(inferred, 2);
    QCOMPARE(doc.bridge._checkEntityCompleteness(entity_type::ssn, ssn, inferred),
             kWarning.arg(1).arg(10).arg(9).arg(QStringLiteral("SSN values"), QStringLiteral("1 value")));

    // Here the gap is 120, four pitches, so three rows fit. 7 + 3 reaches the stated 10 and the
    // check stays silent.
    MatchingDoc wider({columnPage(QStringLiteral("SSN records total: 10"), {100, 130, 160, 190, 220, 340, 370})});
    const int three = wider.bridge._remediateByColumnInference(entity_type::ssn, ssn);
    QCOMPARE(three, 3);
    QVERIFY(!wider.bridge._checkEntityCompleteness(entity_type::ssn, ssn, three));
}

void CompletenessTest::eachPageIsCreditedWithItsOwnRows()
{
    MatchingDoc doc({columnPage(QStringLiteral("SSN total entries: 8"), {100, 130, 160, 250, 280}),
                     columnPage(QStringLiteral("SSN total entries: 4"), {100, 130})});
    // Page 2 has only two values, too few for a column, so both inferred rows belong to page 1.
    // Crediting the document-wide count of 2 to page 2 as well would make 2 + 2 = 4 and hide its
    // warning.
    const QRegularExpression &ssn = entityPattern(entity_type::ssn);
    const int inferred = doc.bridge._remediateByColumnInference(entity_type::ssn, ssn);
    QCOMPARE(inferred, 2);
    // Page 1 holds 5 + 2 of 8; page 2 holds 2 of 4, and page 1's rows do not count there.
    QCOMPARE(doc.bridge._checkEntityCompleteness(entity_type::ssn, ssn, inferred),
             kWarning.arg(1).arg(8).arg(7).arg(QStringLiteral("SSN values"), QStringLiteral("1 value")) + u'\n'
                 + kWarning.arg(2).arg(4).arg(2).arg(QStringLiteral("SSN values"), QStringLiteral("2 values")));
    // The returned text joins the pages' warnings with a line break, while the bridge keeps them
    // as separate entries.
    QCOMPARE(doc.bridge.completenessWarnings().size(), 2);
}

void CompletenessTest::repeatedCommandWarnsAgainWithoutCredit()
{
    MatchingDoc doc({columnPage(QStringLiteral("SSN records total: 10"), {100, 130, 160, 190, 220, 310, 340})});
    const QRegularExpression &ssn = entityPattern(entity_type::ssn);
    for (int run = 0; run < 2; ++run) {
        // The second run finds its rows already placed and returns 0, so the check credits
        // nothing: 7 of 10 are found and three are missing, although the boxes are still there.
        const int inferred = doc.bridge._remediateByColumnInference(entity_type::ssn, ssn);
        QCOMPARE(inferred, run == 0 ? 2 : 0); // already pending the second time
        QCOMPARE(doc.bridge._checkEntityCompleteness(entity_type::ssn, ssn, inferred),
                 kWarning.arg(1).arg(10).arg(run == 0 ? 9 : 7).arg(QStringLiteral("SSN values"),
                                                                   run == 0 ? QStringLiteral("1 value")
                                                                            : QStringLiteral("3 values")));
    }
    // Warnings accumulate over the runs, but the boxes do not: the store still holds just the two
    // rows.
    QCOMPARE(doc.bridge.completenessWarnings().size(), 2);
    QCOMPARE(pendingCentres(doc, 0), (QList<double>{250, 280}));
}

void CompletenessTest::inferredRowsOnAMountedPage()
{
    // Five values of a stated 7 leave a shortfall of two, exactly what the gap holds.
    MatchingDoc doc({columnPage(QStringLiteral("SSN total entries: 7"), {100, 130, 160, 250, 280})});
    ManualRedactionCanvasState &canvas = doc.mount(0);
    QCOMPARE(doc.bridge._remediateByColumnInference(entity_type::ssn, entityPattern(entity_type::ssn)), 2);
    QCOMPARE(textsOf(canvas.detected()), (QStringList{"[SSN]", "[SSN]"}));
    QCOMPARE(doc.painted(0), doc.exported(0));
    // Counted as rectangles because painted() and exported() drop repeated texts: both inferred
    // rows match no word or line, so they read "?" and collapse into one entry.
    QCOMPARE(rectsOf(doc.bridge.store().blackouts(0)).size(), 2);
    // A repeat on a mounted page must place nothing and keep the view and the export equal.
    QCOMPARE(doc.bridge._remediateByColumnInference(entity_type::ssn, entityPattern(entity_type::ssn)), 0);
    QCOMPARE(doc.painted(0), doc.exported(0));
}
