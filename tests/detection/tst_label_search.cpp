/*
 * Checks the label-driven redaction search: for a target such as license, account or address it
 * must cover the values that belong to matching labels and leave the rest of the page alone. Most
 * rows spell a page as a string; pageOf lays it out, a MatchingDoc wraps it, and
 * _createLabelAdHocRects places rectangles that are compared with the expected words. The
 * geometric helpers that choose value lines are also tested directly on bare rectangles. The last
 * tests cover several pages, repeated searches, and agreement between what a mounted page paints
 * and what it exports.
 */
#include "tst_label_search.h"

#include "detection/redaction_intent.h"
#include "matching_fixture.h"

#include <QTest>

using namespace quendral;

namespace {

// The page defaults to none; one test passes a page to show that it does not narrow the search.
RedactionIntent labelIntent(const QString &target, std::optional<qint64> page = std::nullopt)
{
    return RedactionIntent(RedactionAction::redact, target, std::nullopt, true, page);
}

// Lines separated by "|", each "text@x,y" (x and y optional: 100 and 40 below the last line).
OcrPageBuilder pageOf(const QString &spec)
{
    OcrPageBuilder page;
    // Starts one step early: 40 is added before each entry, so the first line lands at y 100, the
    // second at 140.
    double y = 60;
    for (const QString &entry : spec.split(u'|')) {
        // The last @ is taken as the start of the coordinates, so a text with an @ of its own must
        // be followed by explicit ones. Give both numbers: a missing y converts to 0.
        const qsizetype at = entry.lastIndexOf(u'@');
        double x = 100;
        y += 40;
        QString text = entry;
        if (at >= 0) {
            const QStringList xy = entry.sliced(at + 1).split(u',');
            x = xy.value(0).toDouble();
            // An explicit y also moves the running position, so a following entry without
            // coordinates lands 40 below it; x goes back to 100 for each entry.
            y = xy.value(1).toDouble();
            text = entry.first(at);
        }
        page.line(text, y, x);
    }
    return page;
}

// Takes the four edges, not a width and height. The text is a fixed dummy because the helpers
// tested with these lines are judged on geometry alone.
OcrElement lineAt(double left, double top, double right, double bottom)
{
    OcrElement line;
    line.text = QStringLiteral("x");
    line.rect = {left, top, right, bottom};
    return line;
}

} // namespace

// Qt Test runs this once, before the first data row.
void LabelSearchTest::initTestCase()
{
    useTestPreferences();
}

void LabelSearchTest::labelValues_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("page");
    // Single words in placement order: a value with a blank in it, such as 5512 3341, is expected
    // as two entries and counts as two.
    QTest::addColumn<QStringList>("covered");

    // Both D1234567 and 01/2030 hold a digit and are covered; Exp holds none and stays visible.
    QTest::newRow("licence: every word with a digit")
        << "license" << "Driver's License: D1234567 Exp 01/2030" << QStringList{"D1234567", "01/2030"};
    // Differs from the row above in the apostrophe, which is enough for the label not to match.
    QTest::newRow("licence: curly apostrophe is no label") << "license" << "Driver’s License: D1234567" << QStringList{};
    QTest::newRow("licence: government id number") << "license" << "Government ID Number 77-A" << QStringList{"77-A"};
    QTest::newRow("licence: a card's short labels")
        << "license" << "DL NO. H441-7221-3081|DLN D123-4567-8901|LIC NO. 88412207|DL 99887766" << QStringList{"H441-7221-3081", "D123-4567-8901", "88412207", "99887766"};
    QTest::newRow("licence: a card's short label read with one glyph wrong")
        << "license" << "pLNO. S530-4521-8812" << QStringList{"S530-4521-8812"};
    // The last two lines carry an eight-digit number like the one accepted after DL above, so it
    // is the word in front that must be refused. The first two have a plausible label but values
    // too weak for a licence number.
    QTest::newRow("licence: a label read with one glyph wrong takes only a licence number")
        << "license" << "pLNO. 4/12|xL NO 12|PLANO 12345678|ONLY 12345678" << QStringList{};
    QTest::newRow("licence: a short label takes no count or date")
        << "license" << "DL 5 of 7|DL NO. 4/12|page DL 12" << QStringList{};
    QTest::newRow("licence: a short label's letters inside a word or in lower case")
        << "license" << "DLNX 12345678|MODEL 12345678|dl no. 12345678|Lic no. 12345678" << QStringList{};
    QTest::newRow("account: page header is no label") << "account" << "Account Summary Page 2 of 5" << QStringList{};
    QTest::newRow("account: strict label") << "account" << "Account No. 884-221" << QStringList{"884-221"};
    QTest::newRow("account: loose label with a digit") << "account" << "Account 1234" << QStringList{"1234"};
    QTest::newRow("account: digit only in parentheses") << "account" << "Account (4)" << QStringList{};
    // Together with the next row this brackets the tolerance for a shared row: an offset of 12 px
    // still pairs label and number, 20 px does not.
    QTest::newRow("account: number 12 px lower and right makes the label")
        << "account" << "Account holder@100,100|5512 3341@400,112" << QStringList{"5512", "3341"};
    QTest::newRow("account: number 20 px lower is too far")
        << "account" << "Account holder@100,100|5512 3341@400,120" << QStringList{};
    // The text to the right is on the label's own row, so only the shortness of 12 keeps it out.
    QTest::newRow("account: two digits are no account number")
        << "account" << "Account No.@100,100|Ref 12@300,100" << QStringList{};
    // Account values are looked for on the label's row only, unlike address values, which may
    // stand on the lines below.
    QTest::newRow("account: a value below the label is not searched")
        << "account" << "Account No.@100,100|884221@100,130" << QStringList{};
    QTest::newRow("account: a section number is no value")
        << "account" << "7 List account number(s) here (optional)" << QStringList{};
    // The tokens 14., W-9 and 1. all contain digits, so a plain digit test would cover them along
    // with 884-221.
    QTest::newRow("account: section numbers and form names beside the number")
        << "account" << "14. Account No. 884-221 on Form W-9 1." << QStringList{"884-221"};
    QTest::newRow("account: a code section is no value")
        << "account" << "a custodial account under section 403(b)(7)" << QStringList{};
    // Stray brackets and braces around box numbers, and the ordinal 2nd, must neither count as
    // values nor hide the real number after them.
    QTest::newRow("account: box numbers and ordinals however OCR framed them")
        << "account" << "Account No. [14 ]14 2nd not}13 884-221" << QStringList{"884-221"};
    QTest::newRow("account: garbled box numbers alone are no value")
        << "account" << "13 Account number (see instructions) [14 3rd" << QStringList{};
    // Jane and Roe follow the label directly but hold no digit, so only A-77 is covered, although
    // it sits 10 px lower.
    QTest::newRow("other label: a value on the same row")
        << "policy" << "Policy Holder: Jane Roe@100,100|A-77@400,110" << QStringList{"A-77"};
    // The same two texts as above with their places swapped: a value has to stand to the right of
    // its label.
    QTest::newRow("other label: left of the label is not its value")
        << "policy" << "Policy Holder: Jane Roe@300,100|A-77@100,100" << QStringList{};
    QTest::newRow("other label: the target inside a longer word")
        << "member" << "Membership 7788" << QStringList{"7788"};
}

void LabelSearchTest::labelValues()
{
    QFETCH(QString, target);
    QFETCH(QString, page);
    QFETCH(QStringList, covered);

    // A fresh document for each row, since words that are already pending from an earlier search
    // would not be counted again.
    MatchingDoc doc({pageOf(page)});
    MatchedTexts matched;
    // The return value counts newly placed words, so it must equal the number of expected ones.
    QCOMPARE(doc.bridge._createLabelAdHocRects(labelIntent(target), matched), covered.size());
    QCOMPARE(doc.placedTexts(0), covered);
    QCOMPARE(matched.values(), covered);
    // With nothing covered there is no first word to look up, and covered[0] would be out of
    // range.
    if (!covered.isEmpty()) {
        // Only the license and account targets have a category of their own here; a value found
        // for policy or member is stored as unclassified.
        const QString expected = target == QLatin1String("license")   ? QStringLiteral("drivers_license")
                                 : target == QLatin1String("account") ? QStringLiteral("account_number")
                                                                      : QStringLiteral("unclassified");
        // The category is read back through the rectangle of the first covered word on the page.
        QCOMPARE(doc.bridge.store().category(0, doc.pages[0].word(covered[0])->rect), expected);
    }
}

void LabelSearchTest::addressCollection_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("covered");

    // The %1 is the second value line. Each row that uses the block puts something else there, to
    // see whether collection passes it and reaches the Springfield line.
    const QString block = QStringLiteral("Mailing Address:|c/o Jane Roe|%1|Springfield, IL 62704|Riverside County");
    // Riverside County is the fourth line under the label, so it stays out: three lines of three
    // words give nine.
    QTest::newRow("three lines at most")
        << block.arg(QStringLiteral("PO Box 77"))
        << QStringList{"c/o", "Jane", "Roe", "PO", "Box", "77", "Springfield,", "IL", "62704"};
    // A stop is final: the Springfield line after it is not collected either.
    QTest::newRow("another field's label stops it") << block.arg(QStringLiteral("Phone:"))
                                                    << QStringList{"c/o", "Jane", "Roe"};
    QTest::newRow("a line of capitals stops it") << block.arg(QStringLiteral("SPRINGFIELD IL"))
                                                 << QStringList{"c/o", "Jane", "Roe"};
    QTest::newRow("a house number is left to the pattern") << "Address: 12 Main St" << QStringList{};
    QTest::newRow("value on the label line, label words kept")
        << "Address: PO Box 77" << QStringList{"PO", "Box", "77"};
    // Home belongs to the label Home Address and stays visible; Owner is outside it and is
    // covered.
    QTest::newRow("words before the label are covered") << "Owner Home Address: PO Box 5"
                                                        << QStringList{"Owner", "PO", "Box", "5"};
    QTest::newRow("a line opening with its own label stops it")
        << block.arg(QStringLiteral("Phone: 555-0100")) << QStringList{"c/o", "Jane", "Roe"};
    // Collection ends at the Name line, so the PO Box line below it is never reached.
    QTest::newRow("a first line opening with its own label is no value")
        << "Mailing Address:|Name: Jane Roe|PO Box 77" << QStringList{};
    // Attn: and City: introduce parts of an address, so they are covered together with their text
    // instead of ending the value.
    QTest::newRow("labelled parts of the address go on")
        << "Mailing Address:|Attn: Jane Roe|City: Springfield"
        << QStringList{"Attn:", "Jane", "Roe", "City:", "Springfield"};
    QTest::newRow("the parenthesis the label opens is the label's")
        << "Street address (if different) PO Box 5" << QStringList{"PO", "Box", "5"};
    QTest::newRow("the form's hint after the label is no value")
        << "5 Address (number, street, and apt. or suite no.) See instructions." << QStringList{};
    QTest::newRow("the form's hint after the label's closing stop is no value")
        << "5 Address (number, street, and apt. or suite no.). See instructions." << QStringList{};
    // Text after the closing parenthesis is the form's own hint. It must not be taken as the
    // value, and it must not keep the search from going on to the line below.
    QTest::newRow("the value below the form's hint")
        << "5 Address (number, street, and apt. or suite no.) See instructions.|PO Box 77"
        << QStringList{"PO", "Box", "77"};
    // Everything after the opening parenthesis counts as part of the label, which leaves no value
    // on the line.
    QTest::newRow("an unclosed parenthesis runs to the line's end") << "Home address (street, city" << QStringList{};
    // The second value line stands under the first one, at x 300, so the search continues down the
    // value's column and not the label's.
    QTest::newRow("value beside the label")
        << "Home Address:@100,100|PO Box 9@300,100|Springfield, IL 62704@300,130"
        << QStringList{"PO", "Box", "9", "Springfield,", "IL", "62704"};
    QTest::newRow("the value ends at the next field's label")
        << "Address: PO Box 77 Phone: 555-0100" << QStringList{"PO", "Box", "77"};
    // The run of eight blanks stands for a column gap. Rural Route 5 would otherwise read as more
    // of the same value.
    QTest::newRow("the value ends at the next column")
        << "Address: PO Box 77        Rural Route 5" << QStringList{"PO", "Box", "77"};
    // Compare the Owner row: Form 12 also precedes the label, but a column gap separates them, so
    // it stays visible.
    QTest::newRow("words in front of the label only from its column")
        << "Form 12        Home Address: PO Box 5" << QStringList{"PO", "Box", "5"};
    // The neighbour on the label line is rejected without ending the search, which moves on to the
    // line below.
    QTest::newRow("the next field's label on the label line is no value")
        << "Mailing Address:        Phone: 555-0100|PO Box 9" << QStringList{"PO", "Box", "9"};
    QTest::newRow("same as above is no value") << "Mailing Address: Same as above" << QStringList{};
    QTest::newRow("same as another address is no value")
        << "Mailing Address:|same as home address" << QStringList{};
    QTest::newRow("the next box's label is no value")
        << "Street address (including apt. no.)|City or town, state or province, country, and ZIP or foreign postal code"
        << QStringList{};
    // City: was accepted above when text followed it; here the labels follow one another with
    // nothing between them.
    QTest::newRow("the next fields' empty labels are no value")
        << "Mailing Address:|City: State: Zip:" << QStringList{};
    QTest::newRow("a label of two words stops it")
        << "Mailing Address:|PO Box 77|Screening Questionnaire: completed" << QStringList{"PO", "Box", "77"};
    // The text at x 700 shares the label's row but belongs to another column, so the line below
    // the label is used.
    QTest::newRow("the next column beside the label is no value")
        << "Home Address:@100,100|Employer Acme Widgets@700,100|PO Box 9@100,130" << QStringList{"PO", "Box", "9"};
    QTest::newRow("the form's instruction text below the label is no value")
        << "Home address (number and street)        If you are filing a joint|return, a negligence|penalty or other"
        << QStringList{};
    QTest::newRow("the form's instruction text ends the value")
        << "Mailing Address:|PO Box 77|return, a negligence|penalty or other" << QStringList{"PO", "Box", "77"};
    // Only the part of the line in the label's column is covered, and the cut does not end
    // collection: the next two lines still follow.
    QTest::newRow("a value line run on into the next column keeps to the label's")
        << "Bill to Address:|ATTN: Jane Roe        TOTAL AMOUNT DUE ON August 3, 2014|PO Box 77|Springfield, IL 62704"
        << QStringList{"ATTN:", "Jane", "Roe", "PO", "Box", "77", "Springfield,", "IL", "62704"};
    // The comma sits at y 155, between the value lines at 140 and 180. It is neither covered nor
    // treated as the end of the address.
    QTest::newRow("a stray mark under the value is passed over")
        << "Bill to Address:|ATTN: Jane Roe        TOTAL AMOUNT DUE|,@200,155|PO Box 77@100,180"
        << QStringList{"ATTN:", "Jane", "Roe", "PO", "Box", "77"};
    QTest::newRow("a blank form's next row of labels is no value")
        << "Mailing Address:|Date of Birth (mm/dd/yyyy)        U.S. Social Security Number" << QStringList{};
    QTest::newRow("another personal field's name ends the value")
        << "Mailing Address:|PO Box 77|Employee's Email Address" << QStringList{"PO", "Box", "77"};
    QTest::newRow("no value line") << "Mailing Address:" << QStringList{};
    // The blank entry still takes up 40 px, so PO Box 77 lies 80 px below the label and is not
    // collected.
    QTest::newRow("blank first value line") << "Mailing Address:|  |PO Box 77" << QStringList{};
}

void LabelSearchTest::addressCollection()
{
    QFETCH(QString, page);
    QFETCH(QStringList, covered);

    MatchingDoc doc({pageOf(page)});
    MatchedTexts matched;
    QCOMPARE(doc.bridge._createLabelAdHocRects(labelIntent(QStringLiteral("address")), matched), covered.size());
    QCOMPARE(doc.placedTexts(0), covered);
}

void LabelSearchTest::valueLinesBesideBeatBelow()
{
    // 0: label; 1: beside it; 2: directly below it; 3: beside it, further right.
    const QList<OcrElement> lines{lineAt(100, 100, 260, 120), lineAt(300, 102, 400, 118), lineAt(100, 130, 250, 150),
                                  lineAt(500, 100, 600, 120)};
    QCOMPARE(CopilotBridge::_windowsValueLinesForLabel(lines, 0), QList<int>{1});
    // Within the margin: a quarter of the label's height left of its right edge still counts.
    const QList<OcrElement> tucked{lineAt(100, 100, 260, 120), lineAt(255, 100, 300, 120)};
    // The label is 20 high, so the margin is 5 and 260 - 5 = 255 is exactly the left edge used
    // here: the limit is inclusive.
    QCOMPARE(CopilotBridge::_windowsValueLinesForLabel(tucked, 0), QList<int>{1});
    // Nothing beside: the line below, and the chain below it.
    const QList<OcrElement> below{lineAt(100, 100, 260, 120), lineAt(100, 130, 250, 150)};
    QCOMPARE(CopilotBridge::_windowsValueLinesForLabel(below, 0), QList<int>{1});
    // Index 5 is past the end of the two lines; the answer is an empty list.
    QCOMPARE(CopilotBridge::_windowsValueLinesForLabel(below, 5), QList<int>{});
}

void LabelSearchTest::valueLinesChainAndTies()
{
    QList<OcrElement> lines{lineAt(100, 100, 260, 120)};
    for (int k = 1; k <= 6; ++k)
        lines.append(lineAt(100, 100 + 30 * k, 260, 120 + 30 * k));
    QCOMPARE(CopilotBridge::_windowsValueLinesForLabel(lines, 0), (QList<int>{1, 2, 3, 4}));

    // Equal gaps beside, equal tops below: the earlier line wins.
    const QList<OcrElement> beside{lineAt(100, 100, 260, 120), lineAt(300, 100, 350, 120), lineAt(300, 104, 360, 116)};
    QCOMPARE(CopilotBridge::_windowsValueLinesForLabel(beside, 0), QList<int>{1});
    const QList<OcrElement> under{lineAt(100, 100, 260, 120), lineAt(150, 130, 200, 150), lineAt(100, 130, 180, 150)};
    QCOMPARE(CopilotBridge::_windowsLineDirectlyBelow(under, 0, {0}), 1);
}

void LabelSearchTest::lineDirectlyBelow_data()
{
    QTest::addColumn<QList<OcrElement>>("lines");
    QTest::addColumn<QSet<int>>("excluded");
    QTest::addColumn<int>("below"); // -1: none

    // The reference line for most rows: height 20, middle at 110, bottom at 120. A line below must
    // therefore have its top between 110 and 140.
    const OcrElement given = lineAt(100, 100, 300, 120);
    QTest::newRow("nearest top wins") << QList<OcrElement>{given, lineAt(100, 150, 300, 170), lineAt(100, 130, 300, 150)}
                                      << QSet<int>{0} << 2;
    QTest::newRow("exclusions are skipped")
        << QList<OcrElement>{given, lineAt(100, 130, 300, 150), lineAt(100, 135, 300, 155)} << QSet<int>{0, 1} << 2;
    // The limit is the bottom plus one height, 120 + 20 = 140, and 141 is just past it. The next
    // row sits on 140 and is accepted.
    QTest::newRow("more than one height below is too far") << QList<OcrElement>{given, lineAt(100, 141, 300, 161)}
                                                           << QSet<int>{0} << -1;
    QTest::newRow("exactly one height below") << QList<OcrElement>{given, lineAt(100, 140, 300, 160)} << QSet<int>{0}
                                              << 1;
    // The candidate begins at x 300, where the given line ends. Touching edges are no overlap.
    QTest::newRow("must overlap horizontally") << QList<OcrElement>{given, lineAt(300, 130, 400, 150)} << QSet<int>{0}
                                               << -1;
    // Its top at 109 is one pixel above the middle at 110, so it counts as sharing the row.
    QTest::newRow("starting above the middle is no line below")
        << QList<OcrElement>{given, lineAt(100, 109, 300, 129)} << QSet<int>{0} << -1;
    // With no height, middle, bottom and limit all fall on 100: the line at 110 is too far, the
    // one at 100 fits.
    QTest::newRow("zero-height line finds only lines at its top")
        << QList<OcrElement>{lineAt(100, 100, 300, 100), lineAt(100, 110, 300, 130), lineAt(150, 100, 200, 110)}
        << QSet<int>{0} << 2;
}

void LabelSearchTest::lineDirectlyBelow()
{
    QFETCH(QList<OcrElement>, lines);
    QFETCH(QSet<int>, excluded);
    QFETCH(int, below);
    QCOMPARE(CopilotBridge::_windowsLineDirectlyBelow(lines, 0, excluded).value_or(-1), below);
}

void LabelSearchTest::everyPageIsSearchedWhateverTheIntentsPage()
{
    MatchingDoc doc({pageOf(QStringLiteral("Account No. 111-222")), pageOf(QStringLiteral("Account No. 333-444"))});
    MatchedTexts matched;
    // The intent names page 1, yet the number on page 0 is found as well, which gives two.
    QCOMPARE(doc.bridge._createLabelAdHocRects(labelIntent(QStringLiteral("account"), 1), matched), 2);
    QCOMPARE(matched.values(), (QStringList{"111-222", "333-444"}));
    // Already pending: nothing new, nothing listed.
    MatchedTexts again;
    QCOMPARE(doc.bridge._createLabelAdHocRects(labelIntent(QStringLiteral("account")), again), 0);
    QVERIFY(again.isEmpty());
}

void LabelSearchTest::mountedPageShowsWhatIsExported()
{
    MatchingDoc doc({pageOf(QStringLiteral("Mailing Address:|PO Box 77|Springfield, IL 62704"))});
    doc.mount(0);
    MatchedTexts matched;
    // Three words on each of the two value lines make six.
    QCOMPARE(doc.bridge._createLabelAdHocRects(labelIntent(QStringLiteral("address")), matched), 6);
    QCOMPARE(doc.painted(0), doc.exported(0));
    QCOMPARE(doc.exported(0).size(), 6);
    QCOMPARE(doc.bridge.store().category(0, doc.pages[0].word(QStringLiteral("Box"))->rect), QStringLiteral("address"));
    // Clearing has to reach the stored rectangles as well as the painted ones. If the store kept
    // them, the repeated search below would find its words already pending and return 0 instead of
    // 6.
    doc.clearPage(0);
    QCOMPARE(doc.painted(0), doc.exported(0));
    QCOMPARE(doc.bridge._createLabelAdHocRects(labelIntent(QStringLiteral("address")), matched), 6);
    QCOMPARE(doc.painted(0), doc.exported(0));
}
