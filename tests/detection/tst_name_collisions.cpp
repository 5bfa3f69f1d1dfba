/*
 * Checks how one name shared by a sworn officer and a civilian is handled. Detection scans page
 * lines for civilian labels, rosters and role words and records the pages in a CollisionPages map,
 * from which the warning text is built. Two word-level helpers then decide which words belong to
 * an officer: one protects exempt roster names, the other weighs the words around a surname. The
 * resolution tests seed the collision pages by hand and check which occurrences get redacted and
 * what message comes back.
 */
#include "tst_name_collisions.h"

#include "detection/name_collisions.h"
#include "detection/name_words.h"
#include "intent_fixture.h"
#include "name_test_support.h"

#include <QTest>

using namespace quendral;

namespace {

// "name:1,2;name:3" from a collision map, pages from 0.
QString describe(const CollisionPages &c)
{
    // Names and pages keep the order the map returns them in, so the rows check order too. A map
    // without names gives an empty string.
    QStringList entries;
    for (const QString &name : c.names()) {
        QStringList pages;
        for (int p : c.pages(name))
            pages.append(QString::number(p));
        entries.append(name + u':' + pages.join(u','));
    }
    return entries.join(u';');
}

} // namespace

// Runs once before the tests, so all of them work under the precision style.
void NameCollisionsTest::initTestCase()
{
    useTestPreferences();
    setStyle(RedactionStyle::precision);
}

void NameCollisionsTest::detection_data()
{
    // A # separates pages and a | separates lines within a page.
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("found");
    // The officer's line on page 0 and the plain mention on page 1 are not reported; only the
    // labelled third page is, as index 2.
    QTest::newRow("label on the name's line, third page")
        << "Sergeant Mark Dalton#Report|Mark Dalton wrote#Suspect: Mark Dalton" << "Mark Dalton:2";
    QTest::newRow("label alone on the line above") << "Suspect:|Mark Dalton" << "Mark Dalton:0";
    QTest::newRow("label without colon is no label") << "Suspect Mark Dalton" << "";
    // Only the heading has to be near the top: the names here stand on the sixth and seventh
    // lines. In the next row the heading itself is on the sixth, and nothing is found.
    QTest::newRow("customer roster heading in the first five lines")
        << "Customer Roster|a|b|c|d|Mark Dalton|Ann Whitlock" << "Mark Dalton:0;Ann Whitlock:0";
    QTest::newRow("roster heading too low") << "a|b|c|d|e|Customer Roster|Mark Dalton" << "";
    // Page 1 would count through its heading alone, but the label on page 0 has already settled
    // the name.
    QTest::newRow("roster adds nothing once a label found the name")
        << "Suspect: Mark Dalton#Customer Roster|x|Mark Dalton" << "Mark Dalton:0";
    // Once a label has found the name, a role word without a colon is enough to add further pages.
    // On its own that would not do, as the row without a colon shows.
    QTest::newRow("widening: role word on the same line")
        << "Suspect: Mark Dalton#the borrower Mark Dalton signed" << "Mark Dalton:0,1";
    QTest::newRow("widening: role word on the line above")
        << "Suspect: Mark Dalton#Borrower|Mark Dalton" << "Mark Dalton:0,1";
    // The Manager line is passed over without a verdict, so the client line below it still adds
    // the page.
    QTest::newRow("widening: staff role decides nothing, next line does")
        << "Suspect: Mark Dalton#Manager Mark Dalton|client Mark Dalton" << "Mark Dalton:0,1";
    // The staff word on the name's own line outweighs Client on the line above.
    QTest::newRow("widening: staff word with a role word above")
        << "Suspect: Mark Dalton#Client|Mark Dalton, Staff" << "Mark Dalton:0";
    // The first mention has neither a staff nor a role word, which settles the page as not
    // civilian; the client line after it is no longer consulted.
    QTest::newRow("widening: first plain line decides") << "Suspect: Mark Dalton#Mark Dalton|client Mark Dalton"
                                                        << "Mark Dalton:0";
    QTest::newRow("case-sensitive name test") << "Suspect: MARK DALTON" << "";
}

void NameCollisionsTest::detection()
{
    QFETCH(QString, pages);
    QFETCH(QString, found);
    // Both names are searched in every row, so a row that lists only Mark Dalton also shows that
    // Ann Whitlock was not reported.
    QCOMPARE(describe(detectCollisions({"Mark Dalton", "Ann Whitlock"}, pageLinesOf(pages))), found);
}

void NameCollisionsTest::warningText()
{
    CollisionPages none;
    QCOMPARE(collisionWarningText(none), std::nullopt);

    CollisionPages one;
    // Added out of order and counted from 0: pages 4 and 2 must be printed as 3, 5.
    one.add("Mark Dalton", 4);
    one.add("Mark Dalton", 2);
    QCOMPARE(*collisionWarningText(one),
             QStringLiteral("-- Name collision detected --\n"
                            "\"Mark Dalton\" appears as both a sworn officer and a civilian (suspect/arrestee) in this document.\n"
                            "Civilian context found on page(s): 3, 5.\n"
                            "\n"
                            "To redact the civilian's occurrences, type:\n"
                            "  \"Redact Mark Dalton\""));

    CollisionPages two = one;
    two.add("Ann Whitlock", 0);
    // The heading appears once and each name gets its own section, in the order the names were
    // added and not alphabetically. Page 0 is printed as 1.
    QCOMPARE(*collisionWarningText(two),
             QStringLiteral("-- Name collision detected --\n"
                            "\"Mark Dalton\" appears as both a sworn officer and a civilian (suspect/arrestee) in this document.\n"
                            "Civilian context found on page(s): 3, 5.\n"
                            "\n"
                            "To redact the civilian's occurrences, type:\n"
                            "  \"Redact Mark Dalton\"\n"
                            "\"Ann Whitlock\" appears as both a sworn officer and a civilian (suspect/arrestee) in this document.\n"
                            "Civilian context found on page(s): 1.\n"
                            "\n"
                            "To redact the civilian's occurrences, type:\n"
                            "  \"Redact Ann Whitlock\""));
}

void NameCollisionsTest::rosterProtection_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("exempt");
    QTest::addColumn<QString>("protectedWords");
    QTest::newRow("two-word name") << "by Mark Dalton today" << QStringList{"mark dalton"} << "Mark Dalton";
    QTest::newRow("three-word name") << "Anna Lee Whitlock signed" << QStringList{"anna lee whitlock"}
                                     << "Anna Lee Whitlock";
    // The 7 does not break the match between Mark and Dalton, and it is protected along with them.
    QTest::newRow("word that cleans to nothing inside") << "Mark 7 Dalton" << QStringList{"mark dalton"}
                                                        << "Mark 7 Dalton";
    QTest::newRow("no exempt names") << "Mark Dalton" << QStringList{} << "";
    QTest::newRow("middle initial with full stop not protected") << "Mark J. Dalton" << QStringList{"mark j. dalton"}
                                                                 << "";
}

void NameCollisionsTest::rosterProtection()
{
    QFETCH(QString, page);
    QFETCH(QStringList, exempt);
    QFETCH(QString, protectedWords);
    const QList<OcrElement> words = wordsOf(page);
    // The indexes come out of a set in no fixed order; sorting restores reading order before the
    // texts are compared.
    QList<int> indexes = _findRosterProtectedIndices(words, setOf(exempt)).values();
    std::sort(indexes.begin(), indexes.end());
    QCOMPARE(textsAt(words, indexes), protectedWords);
}

void NameCollisionsTest::officerContext_data()
{
    QTest::addColumn<QString>("page");
    // Index of the word being judged, counted from 0 over the page's words.
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("officer");
    // Collision word dalton; name words jane, dalton, smith-jones pieces; co-words mark.
    QTest::newRow("step 1: civilian name word before") << "Jane Dalton" << 1 << false;
    QTest::newRow("step 1: civilian name word after") << "Dalton Jane" << 0 << false;
    QTest::newRow("step 1: hyphenated neighbour holding a name word") << "Dalton Jane-Roe" << 0 << false;
    // Sergeant is two words before Dalton and would count in step 2, but Jane directly before it
    // decides first.
    QTest::newRow("step 1 outranks a title") << "Sergeant Jane Dalton" << 2 << false;
    // Titles and co-words reach three words back but fewer ahead: two after still counts, as in
    // the next row, while three after does not.
    QTest::newRow("step 2: title three before") << "Sergeant on duty Dalton" << 3 << true;
    QTest::newRow("step 2: co-word two after") << "Dalton and Mark" << 0 << true;
    QTest::newRow("step 2: title three after is too far") << "Dalton was on Sergeant" << 0 << false;
    // Mark is seven words away, outside step 2. Over that distance a co-word still counts but a
    // title does not, as the next row shows.
    QTest::newRow("step 3: co-word far before") << "Mark a b c d e f Dalton" << 7 << true;
    QTest::newRow("step 3: title far away does not count") << "Sergeant a b c d e f Dalton" << 7 << false;
    // Fifteen single letters lie between them, so the distance is 16, one past the limit.
    QTest::newRow("step 3: beyond fifteen") << "Mark a b c d e f g h i j k l m n o Dalton" << 16 << false;
    QTest::newRow("step 4: nothing around") << "Dalton wrote" << 0 << false;
}

void NameCollisionsTest::officerContext()
{
    QFETCH(QString, page);
    QFETCH(int, k);
    QFETCH(bool, officer);
    // The word sets are lower case while the page words are capitalised, so the comparison must
    // ignore case.
    QCOMPARE(_hasOfficerContext(wordsOf(page), k, {"mark"}, {"jane", "dalton", "roe"}), officer);
}

void NameCollisionsTest::resolution()
{
    using namespace intent_test;
    // Page 0 holds the officer rows; page 1 the civilian.
    IntentDoc doc({namePage("Sergeant Mark Dalton|Mark Dalton badge# 41|Sgt. Mark Dalton|Mark Dalton"),
                   namePage("Suspect: Mark Dalton|Dalton fled")},
                  false);
    // Seeded by hand in place of a detection pass; without an entry for the name,
    // _resolveCollision refuses to work.
    doc.bridge.passState().collisionPages.add("Mark Dalton", 1);

    // The qualified call runs CopilotBridge's own implementation even if the fixture's bridge
    // overrides it.
    const IntentResult first = test::await(doc.bridge.CopilotBridge::_resolveCollision("Mark Dalton"));
    // Rows 3 and 4 of page 0, and both rows of page 1: Mark, Dalton, Mark, Dalton, Mark, Dalton, Dalton.
    QCOMPARE(first.message, QStringLiteral("Redacted 7 occurrences of \"Mark Dalton\" as a civilian/suspect.\n"
                                           "Officer roster appearances are still visible."));
    QCOMPARE(first.target, QStringLiteral("Mark Dalton"));
    QCOMPARE(first.matchedTexts, QStringList{"Mark Dalton"});
    const QList<PageRect> page0 = rectsOf(doc.bridge.store().blackouts(0));
    // Two rows of two words each. The total of 7 in the message counts words, not whole names: 4
    // here and 3 on page 1.
    QCOMPARE(page0.size(), 4);
    // Rows are 30 apart, so 160 is the third row and the two officer rows above it are untouched.
    QCOMPARE(page0.first().top, 160.0); // the "Sgt." row
    QCOMPARE(page0.last().top, 190.0);
    QCOMPARE(doc.bridge.store().category(0, page0.first()), QStringLiteral("names"));

    // Page 0 now mounted with what was pending, page 1 still pending: nothing new either way.
    doc.mount(0);
    const IntentResult second = test::await(doc.bridge.CopilotBridge::_resolveCollision("Mark Dalton"));
    QCOMPARE(second.message, QStringLiteral("No additional civilian occurrences of \"Mark Dalton\" found to redact."));
    // The target is still reported when nothing new was found, unlike the case without collision
    // data.
    QCOMPARE(second.target, QStringLiteral("Mark Dalton"));

    // Words all shorter than 3 characters give nothing.
    doc.bridge.passState().collisionPages.add("Al Ng", 1);
    const IntentResult shortName = test::await(doc.bridge.CopilotBridge::_resolveCollision("Al Ng"));
    QCOMPARE(shortName.message, QStringLiteral("No additional civilian occurrences of \"Al Ng\" found to redact."));
}

void NameCollisionsTest::resolutionWithoutData()
{
    using namespace intent_test;
    IntentDoc doc({namePage("Mark Dalton")});
    doc.bridge.passState().collisionPages.add("Mark Dalton", 0);
    // The first differs from the stored name only in case, which shows that the lookup is
    // case-sensitive; the second was never added.
    for (const QString &name : {QStringLiteral("mark dalton"), QStringLiteral("Ann Whitlock")}) {
        const IntentResult result = test::await(doc.bridge.CopilotBridge::_resolveCollision(name));
        QCOMPARE(result.message, "No collision data found for \"" + name
                                     + "\". Run \"Redact all names\" first to detect collisions.");
        QCOMPARE(result.target, std::nullopt);
        QVERIFY(result.matchedTexts.isEmpty());
    }
    QVERIFY(doc.painted(0).isEmpty());
}
