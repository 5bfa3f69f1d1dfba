/*
 * Checks the rules that decide which words of a page belong to a person's name. The first tests
 * feed single helpers with plain strings: splitting a name into cleaned words, comparing two words
 * with one edit allowed, and telling a business from a person. The last ones build word sets from
 * civilian and officer names and run the whole rule over a page. Page text is written as one
 * string in which a bar starts a new row.
 */
#include "tst_name_matching.h"

#include "detection/name_candidates.h"
#include "detection/name_collisions.h"
#include "detection/name_matching.h"
#include "detection/name_words.h"
#include "detection/officer_prescan.h"
#include "name_test_support.h"

#include <QTest>

using namespace quendral;

void NameMatchingTest::patternsAreValid()
{
    // An invalid QRegularExpression raises no error when it is used, it just matches nothing, so a
    // broken pattern would silently lose names. The three groups are joined so that one loop
    // covers them.
    QList<QRegularExpression> all = officerPatterns().all();
    all += nameCandidatePatterns().all();
    all += collisionPatterns().all();
    for (const QRegularExpression &p : std::as_const(all))
        QVERIFY2(p.isValid(), qPrintable(p.pattern() + QStringLiteral(": ") + p.errorString()));
    // The exact sizes pin the word tables: whoever adds or removes an entry has to change the
    // number here too.
    QCOMPARE(nameStopWords().size(), 388);
    QCOMPARE(businessSuffixes().size(), 16);
    QCOMPARE(officerTitleWords().size(), 12);
}

void NameMatchingTest::nameWords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("comma goes, hyphen splits, inner apostrophe stays")
        << "Anna-Maria O'Neil," << 3 << QStringList{"anna", "maria", "o'neil"};
    // The curly apostrophe is dropped, while the straight one in the row above stays: "o'neil"
    // keeps its mark and "obrien" has none.
    QTest::newRow("curly apostrophe cleaned as on the page") << "Sean O\u2019Brien" << 3 << QStringList{"sean", "obrien"};
    QTest::newRow("leading blank gives no empty word") << " Mary Park" << 1 << QStringList{"mary", "park"};
    QTest::newRow("accents and capitals go") << "José GARCÍA" << 1 << QStringList{"jose", "garcia"};
    // The limit is inclusive: with a minimum of 3, "al" and "j" go and the three letters of "lee"
    // stay.
    QTest::newRow("short pieces dropped by length") << "Al J. Lee" << 3 << QStringList{"lee"};
    QTest::newRow("initial's full stop cleaned") << "Al J. Lee" << 1 << QStringList{"al", "j", "lee"};
}

void NameMatchingTest::nameWords()
{
    QFETCH(QString, name);
    QFETCH(int, minLength);
    QFETCH(QStringList, words);
    QCOMPARE(nameWordsOf(name, minLength), words);
}

void NameMatchingTest::singleEditDistance_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("match");
    QTest::newRow("substitution") << "martin" << "marten" << true;
    QTest::newRow("deletion") << "marti" << "martin" << true;
    QTest::newRow("insertion, other order") << "martin" << "marti" << true;
    // The shorter word has four letters here. With five, as in "marti" against "martin", one edit
    // is allowed.
    QTest::newRow("short words need equality") << "mart" << "marts" << false;
    QTest::newRow("equal short words") << "mart" << "mart" << true;
    QTest::newRow("two edits") << "martin" << "morten" << false;
    QTest::newRow("length differs by two") << "martin" << "martinez" << false;
    // At equal length the words are compared place by place, and swapped letters differ in two
    // places.
    QTest::newRow("transposition is two edits") << "martin" << "mratin" << false;
    // All six letters of the shorter word agree, so the trailing letter is the one edit.
    QTest::newRow("extra character at the end") << "dalton" << "daltonx" << true;
}

void NameMatchingTest::singleEditDistance()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, match);
    QCOMPARE(_singleEditDistanceMatch(a, b), match);
}

void NameMatchingTest::matchesConfirmedName_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("match");
    // Name words: smith, jones, kowalski, marten, elli.
    QTest::newRow("name word") << "smith" << true;
    QTest::newRow("plural") << "smiths" << true;
    // "elli" is in the set, so taking the "s" off would give a match. The row holds because
    // "ellis" is itself a first name.
    QTest::newRow("known first name ending in s is no plural") << "ellis" << false;
    // One letter separates this from "kowalski", but the allowance is given to the parts of a
    // hyphenated word and not to a word standing alone, as the next row shows.
    QTest::newRow("bare one-letter variant") << "kowalsky" << false;
    QTest::newRow("hyphenated one-letter variant") << "kowalsky-smith" << true;
    QTest::newRow("hyphenated pair of name words") << "smith-jones" << true;
    // "smith" matches exactly and "martin" is one letter away from the set's "marten".
    QTest::newRow("hyphenated pair with a variant") << "smith-martin" << true;
    QTest::newRow("hyphenated pair with a stranger") << "smith-baker" << false;
    // "of" is too short to be weighed, so "smith" decides alone. A longer stranger such as "baker"
    // above spoils the match.
    QTest::newRow("short hyphen parts ignored") << "of-smith" << true;
    QTest::newRow("stranger") << "baker" << false;
}

void NameMatchingTest::matchesConfirmedName()
{
    QFETCH(QString, word);
    QFETCH(bool, match);
    const QSet<QString> nameWords{"smith", "jones", "kowalski", "marten", "elli"};
    QCOMPARE(_matchesConfirmedName(word, nameWords), match);
}

void NameMatchingTest::ocrFuzzyContains_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("contained");
    // The set: "daltonn", "rachel", "lee1x".
    QTest::newRow("in the set") << "rachel" << true;
    // "daltonn" starts with "dalton" and is one character longer.
    QTest::newRow("OCR added one character") << "dalton" << true;
    QTest::newRow("OCR added two characters") << "rach" << true;
    QTest::newRow("OCR added three characters") << "dalt" << false;
    // "lee1x" starts with "lee" and is two characters longer, which would do for a word of four
    // letters such as "rach".
    QTest::newRow("no allowance under four characters") << "lee" << false;
    // "alton" stands inside "daltonn", but not at its start.
    QTest::newRow("not a prefix") << "alton" << false;
}

void NameMatchingTest::ocrFuzzyContains()
{
    QFETCH(QString, word);
    QFETCH(bool, contained);
    QCOMPARE(_ocrFuzzyContains(QSet<QString>{"daltonn", "rachel", "lee1x"}, word), contained);
}

void NameMatchingTest::ocrFuzzyExempt()
{
    const QSet<QString> exempt{"mark dalton", "cher"};
    // A title in front does no harm: two words of the exempt name are found, and that is enough.
    QVERIFY(_isOcrFuzzyExempt("sergeant mark dalton", exempt));
    QVERIFY(_isOcrFuzzyExempt("mark daltonn", exempt));
    QVERIFY(!_isOcrFuzzyExempt("mark", exempt));        // fewer than two words
    QVERIFY(!_isOcrFuzzyExempt("mary dalton", exempt)); // one word only
    QVERIFY(!_isOcrFuzzyExempt("cher smith", exempt));  // a one-word exempt name is passed over
    QVERIFY(!_isOcrFuzzyExempt("mark dalton", {}));
}

void NameMatchingTest::businessEntity_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("business");
    QTest::newRow("suffix on the same row") << "Kowalczyk Holdings LLC" << true;
    // The word tested has index 0. "Inc" has index 5 here and is out of reach; in the next row it
    // has index 3 and counts.
    QTest::newRow("suffix four words on") << "Kowalczyk and Sons of Texas Inc" << false;
    QTest::newRow("suffix as the fourth word") << "Kowalczyk and Sons Inc" << true;
    QTest::newRow("suffix on the next row") << "Kowalczyk|Holdings" << false;
    QTest::newRow("no suffix") << "Kowalczyk stated" << false;
}

void NameMatchingTest::businessEntity()
{
    QFETCH(QString, page);
    QFETCH(bool, business);
    QCOMPARE(_isPartOfBusinessEntity(wordsOf(page), 0), business);
}

void NameMatchingTest::wordSets()
{
    // "Wells" is a stop word; "Anna" stands next to "Kowalczyk" and is a known first name,
    // "Rachel" too but she is an officer.
    const QList<QList<OcrElement>> pages{wordsOf("met Anna Kowalczyk and Rachel Kowalczyk|Tom Wells")};
    // The leading blank is deliberate, since the name patterns can deliver one (see
    // lineCandidates_data).
    const NameWordSets sets = buildNameWordSets({" Peter Kowalczyk", "Tom Wells", "Rachel Imbery"},
                                                {"Rachel Imbery", "Mark Dalton"},
                                                {"rachel", "imbery", "mark", "dalton"}, pages);
    QCOMPARE(sets.nameWords, (QSet<QString>{"peter", "kowalczyk", "tom", "rachel", "imbery", "anna"}));
    // Counts the words gained from neighbours on the page: "anna" alone.
    QCOMPARE(sets.adjacentWords, 1);
    // The officers' words are split in two: those that are also name words become collision words,
    // the rest stay officer-only.
    QCOMPARE(sets.officerOnlyWords, (QSet<QString>{"mark", "dalton"}));
    QCOMPARE(sets.collisionWords, (QSet<QString>{"rachel", "imbery"}));
    // The shared words get the officer-only words of the officer names that hold them: none here.
    QCOMPARE(sets.coWords.value("rachel"), QSet<QString>{});

    // A first name ending the line above is no neighbour.
    const NameWordSets lines = buildNameWordSets({"Peter Kowalczyk"}, {}, {}, {wordsOf("OPERATING Iver|Kowalczyk stated")});
    QCOMPARE(lines.nameWords, (QSet<QString>{"peter", "kowalczyk"}));

    // "dalton" belongs to both people and becomes the collision word. "mark" is the officer's
    // alone, so its presence near "dalton" speaks for the officer.
    const NameWordSets shared = buildNameWordSets({"Jane Dalton"}, {"Mark Dalton"}, {"mark", "dalton"}, {});
    QCOMPARE(shared.collisionWords, QSet<QString>{"dalton"});
    QCOMPARE(shared.coWords.value("dalton"), QSet<QString>{"mark"});
}

void NameMatchingTest::wordRule_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("taken");
    // Civilian: Jane Dalton, Peter de Kowalczyk. Officer: Mark Dalton.
    QTest::newRow("name words anywhere, plural and possessive") << "Daltons met Kowalczyk's dog" << "Daltons Kowalczyk's";
    QTest::newRow("initial between name words") << "Peter J. Kowalczyk" << "Peter J. Kowalczyk";
    QTest::newRow("particle between name words") << "Peter de Kowalczyk" << "Peter de Kowalczyk";
    // Both name words are still taken by themselves; the digit between them is left out.
    QTest::newRow("digit between name words is no initial") << "Peter 7 Kowalczyk" << "Peter Kowalczyk";
    QTest::newRow("business on the same row") << "Kowalczyk Holdings LLC" << "";
    QTest::newRow("business on the next row") << "Kowalczyk|Holdings LLC" << "Kowalczyk";
    QTest::newRow("officer's full name protected") << "Mark Dalton wrote" << "";
    QTest::newRow("officer context: title before the shared word") << "Sergeant Dalton wrote" << "";
    QTest::newRow("officer context: co-word next to it") << "Dalton, as Mark told us" << "";
    // "Mark" stands five words after "Dalton", so the officer context reaches beyond direct
    // neighbours.
    QTest::newRow("officer context: co-word further on") << "Dalton wrote that he and Mark left" << "";
    // "jane" is a name word that no officer shares, which settles the shared word beside it.
    QTest::newRow("civilian next to the shared word wins") << "Jane Dalton wrote" << "Jane Dalton";
    QTest::newRow("shared word alone is the civilian's") << "Dalton wrote" << "Dalton";
}

void NameMatchingTest::wordRule()
{
    QFETCH(QString, page);
    QFETCH(QString, taken);
    // No pages are passed, so the sets hold words of the given names alone and no neighbours.
    const NameWordSets sets = buildNameWordSets({"Jane Dalton", "Peter de Kowalczyk"}, {"Mark Dalton"},
                                                {"mark", "dalton"}, {});
    const QList<OcrElement> words = wordsOf(page);
    // The protected full name is given in lower case, while the page words keep their own case and
    // punctuation.
    const QList<int> indexes =
        nameWordRuleIndexes(words, sets.nameWords, sets.collisionWords, sets.coWords, {"mark dalton"});
    QCOMPARE(textsAt(words, indexes), taken);
}
