/*
 * Checks how a redaction request becomes covered words on OCR pages. Most tests build pages from
 * short text with pageOf, wrap them in a MatchingDoc and call _createAdHocRects on its bridge,
 * with a null pattern for plain text or an entity pattern for typed values. They then compare the
 * returned count, the texts reported as matched and the texts placed on the page. The bridge keeps
 * its boxes and pass state between calls, so the order of runs on one document is part of what is
 * tested. The redaction style is shared by the whole program and is set again before each test.
 */
#include "tst_word_matching.h"

#include "detection/redaction_toggles.h"

#include "detection/matching_patterns.h"
#include "detection/ocr_word_clean.h"
#include "detection/redaction_intent.h"
#include "matching_fixture.h"
#include "services/ecma_regex.h"

#include <QTest>

using namespace quendral;

namespace {

// Carries no type. The tests pass it with a null pattern, which makes the bridge match the words
// of the target itself.
RedactionIntent textIntent(const QString &target)
{
    return RedactionIntent(RedactionAction::redact, target);
}

// The type name also fills the target, but what is searched for comes from the entity pattern the
// tests pass beside it.
RedactionIntent typedIntent(const QString &type)
{
    return RedactionIntent(RedactionAction::redact, type, type);
}

// Lines separated by "|"; "~" before a line drops its words' spans.
OcrPageBuilder pageOf(const QString &spec)
{
    OcrPageBuilder page;
    // Lines start at 100 and stand 40 apart, so no two lines of a page share a position.
    double y = 100;
    for (QString text : spec.split(u'|')) {
        const bool noSpans = text.startsWith(u'~');
        if (noSpans)
            text.remove(0, 1);
        // Taken before the line is added, so that the loop below resets only the words of this
        // line and leaves the spans of earlier lines alone.
        const qsizetype firstWord = page.words.size();
        page.line(text, y);
        if (noSpans) {
            for (qsizetype w = firstWord; w < page.words.size(); ++w) {
                // Start and end are dropped together: the word keeps its text, box and line, and
                // can no longer be found by its position in the line's text.
                page.words[w].charStart.reset();
                page.words[w].charEnd.reset();
            }
        }
        y += 40;
    }
    return page;
}

} // namespace

void WordMatchingTest::initTestCase()
{
    useTestPreferences();
}

void WordMatchingTest::init()
{
    // Qt Test calls this before each test function and each data row, so a test that switches to
    // fullLine need not restore the style for the next one.
    setStyle(RedactionStyle::precision);
}

void WordMatchingTest::patternsAreValid()
{
    // An invalid QRegularExpression does not throw, it just matches nothing. Without this check a
    // broken pattern would look like a page that holds no such value.
    for (const QRegularExpression &re : matchingPatterns().all())
        QVERIFY2(re.isValid(), qPrintable(re.pattern() + u' ' + re.errorString()));
}

void WordMatchingTest::cleanOcrWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("possessive loses its ending") << "O'Brien's" << "o'brien";
    // A straight apostrophe inside a word is kept, as in the row above, but a curly one is
    // dropped. The possessive ending goes in both cases.
    QTest::newRow("curly quotes and apostrophes") << "“O’Brien’s”" << "obrien";
    QTest::newRow("trailing comma, inner hyphen kept") << "Jean-Luc," << "jean-luc";
    QTest::newRow("hyphens stripped at both ends") << "--abc--" << "abc";
    // Only letters count towards a cleaned word, so a number yields an empty string. Text matching
    // therefore cannot find numbers, which is why the "digits only" row of textMode expects
    // nothing.
    QTest::newRow("digits and punctuation clean to nothing") << "123-45" << "";
    QTest::newRow("all digits") << "20230415" << "";
    QTest::newRow("sharp s becomes two letters") << "Straße" << "strasse";
    QTest::newRow("capital thorn") << "Þórr" << "thorr";
    QTest::newRow("accents stripped") << "José" << "jose";
    // Here the accent is a separate code point after the e, unlike the single é of the row above.
    // Both spellings must clean to the same word or they would not match each other.
    QTest::newRow("combining mark is no letter") << QStringLiteral("Jose\u0301") << "jose";
    QTest::newRow("non-Latin letters kept") << "Σοφία" << "σοφία";
}

void WordMatchingTest::cleanOcrWord()
{
    QFETCH(QString, word);
    QFETCH(QString, cleaned);
    QCOMPARE(_cleanOcrWord(word), cleaned);
    // Stripping alone keeps the case and may lengthen the text: Æ becomes Ae and þ becomes th, so
    // six letters turn into nine. A position in the stripped text is therefore no position in the
    // original.
    QCOMPARE(_stripAccents(QStringLiteral("þÆæßÑ")), QStringLiteral("thAeaessN"));
}

void WordMatchingTest::textMode_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("covered");

    // Each word of the target is looked for on its own, on every line. Johnson stays visible
    // although it contains "john", because a looser match is not added where whole words were
    // found.
    QTest::newRow("every word of a two-word target")
        << "John Smith" << "John Smith met Johnson|Mr. SMITH's file" << QStringList{"John", "Smith", "SMITH's"};
    // Words are compared after cleaning, so "jo." equals "Jo", but the box and the reported text
    // keep the word as the OCR read it, full stop included.
    QTest::newRow("two letters: exact only") << "Jo" << "Jo Jon jo. Joe" << QStringList{"Jo", "jo."};
    QTest::newRow("two letters: no fuzzy pass") << "Jo" << "Jon Joe" << QStringList{};
    // No word equals the target, so containment decides, in both directions: "johnsons" contains
    // "johnson", and "john" lies inside it. "jo" lies inside it too but has only two letters.
    QTest::newRow("fuzzy: containing and inside, not below three letters")
        << "Johnson" << "Johnsons John Jo" << QStringList{"Johnsons", "John"};
    QTest::newRow("stop words only") << "the document" << "The document page" << QStringList{};
    QTest::newRow("digits only") << "123456" << "Ref 123456" << QStringList{};
    QTest::newRow("blank target") << "   " << "Any text" << QStringList{};
    QTest::newRow("stop words dropped from the target") << "the Smith file" << "Smith file the" << QStringList{"Smith"};
}

void WordMatchingTest::textMode()
{
    QFETCH(QString, target);
    QFETCH(QString, page);
    QFETCH(QStringList, covered);

    MatchingDoc doc({pageOf(page)});
    MatchedTexts matched;
    // The null pattern selects matching by words. The count, the reported texts and the placed
    // boxes must agree, in the same order, as callers may use any of them.
    const int count = doc.bridge._createAdHocRects(textIntent(target), nullptr, matched);
    QCOMPARE(doc.placedTexts(0), covered);
    QCOMPARE(count, covered.size());
    QCOMPARE(matched.values(), covered);
    // A request without a type still gets a category, so its boxes can be grouped with other
    // names. One covered word is enough to check it.
    if (!covered.isEmpty())
        QCOMPARE(doc.bridge.store().category(0, doc.pages[0].word(covered[0])->rect), QStringLiteral("names"));
}

void WordMatchingTest::textModeFullLineCoversEachLineOnce()
{
    setStyle(RedactionStyle::fullLine);
    OcrPageBuilder page = pageOf(QStringLiteral("John and John|nobody|John"));
    page.words[2].lineIndex = 7; // names no line: taken as a word without a line
    // The expected four boxes are the first line once, the second John of that line on its own
    // because its index 7 fits none of the three lines, the John of the third line, and this loose
    // word.
    page.looseWord(QStringLiteral("John"), {0, 0, 40, 20});
    MatchingDoc doc({page});
    MatchedTexts matched;
    QCOMPARE(doc.bridge._createAdHocRects(textIntent(QStringLiteral("john")), nullptr, matched), 4);
    QCOMPARE(doc.placedTexts(0), (QStringList{"John and John", "John", "John", "John"}));

    // Without matching words the lines are searched.
    setStyle(RedactionStyle::precision);
    OcrPageBuilder linesOnly = pageOf(QStringLiteral("Agent Smith|other"));
    // With the words gone there is no smaller box to use, so the whole line "Agent Smith" is
    // covered even though the style is precision.
    linesOnly.words.clear();
    MatchingDoc bare({linesOnly});
    QCOMPARE(bare.bridge._createAdHocRects(textIntent(QStringLiteral("smith")), nullptr, matched), 1);
    QCOMPARE(bare.placedTexts(0), QStringList{"Agent Smith"});
}

void WordMatchingTest::patternMode_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("covered");

    // Neither line matches alone. The end of one joined to the start of the next reads
    // 123-45-6789, and the word on each side gets its own box.
    QTest::newRow("split across two lines") << "123-45-|6789" << QStringList{"123-45-", "6789"};
    QTest::newRow("split after a name, stitched from the tail")
        << "John Smith 123-45-|6789" << QStringList{"123-45-", "6789"};
    QTest::newRow("split after its label is not stitched") << "SSN: 123-45-|6789" << QStringList{};
    // Joined, these are nine digits, as many as an SSN has, but no separator supports the reading.
    // Two unrelated numbers at a line break would look the same.
    QTest::newRow("a stitch of digits alone is ignored") << "12345|6789" << QStringList{};
    QTest::newRow("two words of one line glued by a window") << "SSN 123-45- 6789" << QStringList{"123-45-", "6789"};
    // Three neighbouring amounts also add up to nine digits. Covering them would hide ordinary
    // figures in a table.
    QTest::newRow("windows never glue amounts alone") << "100 200 300" << QStringList{};
    QTest::newRow("direct hit by span") << "SSN 123-45-6789 end" << QStringList{"123-45-6789"};
    // The hit is found in the line's text, and without spans the word is picked by comparing its
    // text with the hit.
    QTest::newRow("without spans: by the word's text") << "~SSN 123-45-6789 end" << QStringList{"123-45-6789"};
    QTest::newRow("a rejected context covers nothing") << "Case No. 123-45-6789" << QStringList{};
}

void WordMatchingTest::patternMode()
{
    QFETCH(QString, page);
    QFETCH(QStringList, covered);

    MatchingDoc doc({pageOf(page)});
    MatchedTexts matched;
    // The pattern is passed by address, and a non-null pointer is what turns the same call into a
    // pattern search.
    const int count = doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched);
    QCOMPARE(doc.placedTexts(0), covered);
    QCOMPARE(count, covered.size());
}

void WordMatchingTest::addressSplitByTheOcr_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("narrow"); // the last word moved up to 2 pixels from the one before
    QTest::addColumn<QStringList>("covered");

    // The expected order is that of placement: the word with the at sign comes first, then the
    // pieces to its left, nearest first. "d. j. blackwell@" thus gives blackwell, j., d.
    QTest::newRow("split after a full stop")
        << "Email: lindsay. holden@kildafield.org" << false << QStringList{"holden@kildafield.org", "lindsay."};
    QTest::newRow("split before a full stop")
        << "lindsay .holden@kildafield.org" << false << QStringList{".holden@kildafield.org", "lindsay"};
    QTest::newRow("split twice")
        << "d. j. blackwell@kildafield.org" << false << QStringList{"blackwell@kildafield.org", "j.", "d."};
    QTest::newRow("split after a hyphen") << "mary- ann@kildafield.org" << false << QStringList{"ann@kildafield.org", "mary-"};
    // No full stop or hyphen marks this split, so only the narrow gap shows that "ke" belongs to
    // the address. With an ordinary blank between them, as in the "bob" row below, the word before
    // is left alone.
    QTest::newRow("split between letters, narrower than a blank")
        << "Email: ke lda@kildafield.org" << true << QStringList{"lda@kildafield.org", "ke"};
    QTest::newRow("a word a blank before the address")
        << "write to bob@kildafield.org" << false << QStringList{"bob@kildafield.org"};
    QTest::newRow("its label, however close") << "Email: bob@kildafield.org" << true << QStringList{"bob@kildafield.org"};
    // The first word ends in a full stop, which elsewhere marks a split, yet it is an address of
    // its own. Each must be covered once and neither be drawn into the other.
    QTest::newRow("two addresses, the first ending a sentence")
        << "ann@kildafield.org. bob@kildafield.org" << false << QStringList{"ann@kildafield.org.", "bob@kildafield.org"};
}

// An address the OCR split in its local part is covered whole, and what only stands before it
// is not.
void WordMatchingTest::addressSplitByTheOcr()
{
    QFETCH(QString, page);
    QFETCH(bool, narrow);
    QFETCH(QStringList, covered);

    OcrPageBuilder built = pageOf(page);
    if (narrow) {
        PageRect &last = built.words.last().rect;
        // Leaves a gap of exactly 2 pixels. If the word before ends at 100 and the last one starts
        // at 110, the shift is 8 and the new start is 102. Both edges move, so the width stays the
        // same. The page needs at least two words.
        const double shift = last.left - built.words[built.words.size() - 2].rect.right - 2;
        last.left -= shift;
        last.right -= shift;
    }
    MatchingDoc doc({built});
    MatchedTexts matched;
    doc.bridge._createAdHocRects(typedIntent(entity_type::email), &entityPattern(entity_type::email), matched);
    QCOMPARE(doc.placedTexts(0), covered);
}

void WordMatchingTest::stitchRecordsTheContinuationLine()
{
    MatchingDoc doc({pageOf(QStringLiteral("intro|123-45-|6789"))});
    QList<PageRect> rects;
    QStringList texts;
    // Called directly, without placing boxes, so that the raw hits and the recorded pass state can
    // be seen. The last argument is the page index under which stitched lines are recorded.
    doc.bridge._matchRegexToWords(entityPattern(entity_type::ssn), doc.pages[0].lines, doc.pages[0].words, rects,
                                  texts, {}, 0);
    QCOMPARE(texts, (QStringList{"123-45-", "6789"}));
    QCOMPARE(doc.bridge.passState().stitchedLines, (QSet<std::pair<int, int>>{{0, 2}}));

    // A line that continued a stitch never starts one, in this call or a later one.
    const QRegularExpression digitDashDigit = ecmaRegex(QStringLiteral("\\d-\\d-"));
    // "1-" and "2-" are stitched first. The second line is then marked as a continuation, so "2-"
    // with "3-" is not tried although it fits the pattern too, and "3-" is never covered.
    const OcrPageBuilder chain = pageOf(QStringLiteral("1-|2-|3-"));
    for (int run = 0; run < 2; ++run) {
        rects.clear();
        texts.clear();
        // Page index 1 keeps these marks apart from those of page 0 above. The second run passes
        // only because the marks outlive the call.
        doc.bridge._matchRegexToWords(digitDashDigit, chain.lines, chain.words, rects, texts, {}, 1);
        QCOMPARE(texts, (QStringList{"1-", "2-"}));
    }

    // The last resort: no word carries the hit, so the line's box stands for it.
    OcrPageBuilder page;
    page.line(QStringLiteral("123-45-6789"), 100);
    page.words = {OcrElement{QStringLiteral("xyz"), {0, 0, 5, 5}, 0, std::nullopt, std::nullopt, 0, std::nullopt}};
    rects.clear();
    texts.clear();
    doc.bridge._matchRegexToWords(entityPattern(entity_type::ssn), page.lines, page.words, rects, texts, {}, 0);
    QCOMPARE(texts, QStringList{"123-45-6789"});
    QCOMPARE(rects, QList<PageRect>{page.lines[0].rect});
}

void WordMatchingTest::fullLineWidensOnlyDirectLineHits()
{
    setStyle(RedactionStyle::fullLine);
    // The value on the second line has a blank inside, so only its two words are covered and not
    // the line. The five are one line, the two whole numbers in it and these two pieces.
    MatchingDoc doc({pageOf(QStringLiteral("SSN 123-45-6789 and 987-65-4321|again 111-22- 3333"))});
    MatchedTexts matched;
    // The line once for two hits; the word-level pass still covers the words themselves.
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched), 5);
    QCOMPARE(doc.placedTexts(0), (QStringList{"SSN 123-45-6789 and 987-65-4321", "123-45-6789", "987-65-4321",
                                              "111-22-", "3333"}));

    setStyle(RedactionStyle::precision);
    MatchingDoc precise({pageOf(QStringLiteral("SSN 123-45-6789 and 987-65-4321"))});
    QCOMPARE(precise.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched),
             2);
    QCOMPARE(precise.placedTexts(0), (QStringList{"123-45-6789", "987-65-4321"}));
}

void WordMatchingTest::maskedSsnSecondPass()
{
    MatchingDoc doc({pageOf(QStringLiteral("SSN XXX-XX-1234 and •••-••-9876|Routing No. ***-**-5555"))});
    MatchedTexts matched;
    doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched);
    // The SSN filter applies to the masked pass too: the line below rejects the first line.
    QCOMPARE(doc.placedTexts(0), QStringList{});

    // The same first line with nothing below it. Both masked numbers are now covered, so the empty
    // result above comes from the context and not from the mask characters.
    MatchingDoc clean({pageOf(QStringLiteral("SSN XXX-XX-1234 and •••-••-9876"))});
    clean.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched);
    QCOMPARE(clean.placedTexts(0), (QStringList{"XXX-XX-1234", "•••-••-9876"}));
}

void WordMatchingTest::brokenOcrIndexesAreIgnored()
{
    OcrPageBuilder page = pageOf(QStringLiteral("SSN 123-45-6789"));
    // The line's text has 15 characters, so a span from 40 to 50 would read past its end. The
    // number must still be found through the word's own text.
    page.words[1].charStart = 40; // beyond the line's text
    page.words[1].charEnd = 50;
    page.words[0].charStart = 3;
    page.words[0].charEnd = 1; // starts after its end
    page.looseWord(QStringLiteral("987-65-4321"), {0, 0, 10, 10});
    // The page has a single line, so index 9 names none, although the span from 0 to 11 fits the
    // word's text. The word has to be searched by itself.
    page.words.last().lineIndex = 9;
    page.words.last().charStart = 0;
    page.words.last().charEnd = 11;

    // The second page is empty: it must pass through the same search without adding to the count.
    MatchingDoc doc({page, OcrPageBuilder()});
    MatchedTexts matched;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched), 2);
    QCOMPARE(doc.placedTexts(0), (QStringList{"123-45-6789", "987-65-4321"}));
}

void WordMatchingTest::unmountedPageTwiceCountsZero()
{
    MatchingDoc doc({pageOf(QStringLiteral("SSN 123-45-6789"))});
    MatchedTexts first;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), first), 1);
    QCOMPARE(first.values(), QStringList{"123-45-6789"});
    // A fresh set, so that anything the repeat reported would show. A box already in the store is
    // neither counted nor reported again, and no second one is stacked on it.
    MatchedTexts second;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), second), 0);
    QVERIFY(second.isEmpty());
    QCOMPARE(rectsOf(doc.bridge.store().blackouts(0)).size(), 1);
}

void WordMatchingTest::twoHitsInOneWordCoverItOnce()
{
    // Two hits in one word cover it with one bar, counted once.
    MatchingDoc doc({pageOf(QStringLiteral("123-45-6789x987-65-4321"))});
    MatchedTexts matched;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched), 1);
    QCOMPARE(doc.placedTexts(0).size(), 1);
    QCOMPARE(matched.size(), 1);
}

void WordMatchingTest::mountedPageRepeatedIsRecordedAgain()
{
    MatchingDoc doc({pageOf(QStringLiteral("SSN 123-45-6789"))});
    ManualRedactionCanvasState &canvas = doc.mount(0);
    const PageRect value = doc.pages[0].word(QStringLiteral("123-45-6789"))->rect;
    MatchedTexts first;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), first), 1);
    QCOMPARE(first.values(), QStringList{"123-45-6789"});
    // What the canvas shows and what the export would cover must be the same after every change,
    // so this comparison follows each step below that places or removes a box.
    QCOMPARE(doc.painted(0), doc.exported(0));

    MatchedTexts second;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), second), 0);
    QVERIFY(second.isEmpty());
    // The repeat adds nothing, but it must not take the category away from the box that is already
    // there.
    QCOMPARE(doc.bridge.store().category(0, value), QStringLiteral("ssn"));
    QCOMPARE(doc.exported(0), QStringList{"123-45-6789"});

    // Revealed, then redacted again: shown and recorded again.
    QSet<QString> changed;
    toggleRedactionsByText(canvas.store(), 0, QStringLiteral("123-45-6789"), false, changed);
    QCOMPARE(doc.painted(0), doc.exported(0));
    MatchedTexts third;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), third), 1);
    QCOMPARE(third.values(), QStringList{"123-45-6789"});
    QCOMPARE(doc.painted(0), doc.exported(0));
    QCOMPARE(doc.exported(0), QStringList{"123-45-6789"});
}

void WordMatchingTest::digitWindowCoversAgainAfterClearPage()
{
    MatchingDoc doc({pageOf(QStringLiteral("SSN 123-45- 6789"))});
    MatchedTexts matched;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched), 2);
    // Mounted only after the first run, so the canvas has to show boxes that were placed while the
    // page had none.
    doc.mount(0);
    QCOMPARE(doc.painted(0), doc.exported(0));
    doc.clearPage(0);
    QCOMPARE(doc.exported(0), QStringList{});

    // The words keep their tags after Clear page; the window must still find them.
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched), 2);
    QCOMPARE(doc.painted(0), (QStringList{"123-45-", "6789"}));
    QCOMPARE(doc.painted(0), doc.exported(0));

    // While they are placed, a repeat does not glue them again.
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched), 0);
}

void WordMatchingTest::digitWindowTakesInWordsOfEarlierPasses_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::newRow("page not shown yet") << false;
    QTest::newRow("page on a canvas") << true;
}

// A W-2 row read as "98-" "7654321" beside the wages: the wages are no phone (a phone hit
// over "654321 4850" cut both numbers), and the EIN is covered whole, without the words beside it.
void WordMatchingTest::digitWindowTakesInWordsOfEarlierPasses()
{
    QFETCH(bool, mounted);
    // Each row needs a different pass: two EINs split after the prefix, one beside wages and one
    // beside a name, and an SSN split by blanks into three words.
    MatchingDoc doc({pageOf(QStringLiteral("b 98- 7654321 48500.00|c 12- 3456789 Acme Corp|SSN 123 45 6789"))});
    if (mounted)
        doc.mount(0);
    const auto run = [&doc](const QString &type) {
        MatchedTexts matched;
        return doc.bridge._createAdHocRects(typedIntent(type), &entityPattern(type), matched);
    };
    // Runs first, while no word is covered yet, so the result cannot depend on boxes of another
    // type.
    QCOMPARE(run(entity_type::phone), 0);
    QCOMPARE(doc.exported(0), QStringList{});

    // Two words for each of the two EINs. The wages 48500.00 and "Acme" stand right beside them
    // and must stay visible.
    QCOMPARE(run(entity_type::ein), 4);
    QCOMPARE(doc.exported(0), (QStringList{"12-", "3456789", "7654321", "98-"}));
    QCOMPARE(doc.bridge.store().category(0, doc.pages[0].word(QStringLiteral("98-"))->rect), QStringLiteral("ein"));
    if (mounted)
        QCOMPARE(doc.painted(0), doc.exported(0));

    // Once the value is placed whole, a window does not reach for the name beside it.
    QCOMPARE(run(entity_type::ein), 0);
    QCOMPARE(doc.exported(0), (QStringList{"12-", "3456789", "7654321", "98-"}));

    // Nor does it take in a label: "SSN" glued to the placed number reads as an insurance ID.
    QCOMPARE(run(entity_type::ssn), 3);
    QCOMPARE(run(entity_type::insuranceId), 0);
    QVERIFY(!doc.exported(0).contains(QStringLiteral("SSN")));
}

void WordMatchingTest::digitWindowGluesWholeValuesOnly_data()
{
    QTest::addColumn<QString>("earlier"); // a type run first, or none
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("added"); // what the second run adds

    // An empty earlier type means that no run comes first.
    const QString none;
    // Read without the point and the blank, 245, 45 and 10311 make ten digits, as many as a phone
    // number has.
    QTest::newRow("amount with cents and the next amount are no phone")
        << none << entity_type::phone << "Wages 245.45 10311" << QStringList{};
    QTest::newRow("two amounts with cents are no phone")
        << none << entity_type::phone << "Tips 245.45 10311.2" << QStringList{};
    QTest::newRow("a row of amounts is no SSN") << none << entity_type::ssn << "Boxes 200 400 600" << QStringList{};
    QTest::newRow("a row of amounts is no passport")
        << none << entity_type::passport << "Totals 200 400 600" << QStringList{};
    QTest::newRow("part of an account's group is no passport")
        << entity_type::card << entity_type::passport << "IBAN GB33 212A 1234 5678 9012 3456" << QStringList{};
    // A letter and eight digits pass as a passport in "A1234 5678" below. Here that shape starts
    // only at the A inside "212A", so the hit would take part of a word and is refused.
    QTest::newRow("part of a word is no passport") << none << entity_type::passport << "Ref 212A 12345678" << QStringList{};
    QTest::newRow("an amount beside an EIN is no phone")
        << none << entity_type::phone << "b 98-7654321 48500.00" << QStringList{};
    QTest::newRow("a row of amounts and the next line's box number are no phone")
        << none << entity_type::phone << "200 400 600|14 Other" << QStringList{};
    // The real split values stay found.
    QTest::newRow("phone across two words") << none << entity_type::phone << "Tel 555 123-4567" << QStringList{"123-4567", "555"};
    QTest::newRow("phone across two lines") << none << entity_type::phone << "555-123-|4567 today" << QStringList{"4567", "555-123-"};
    QTest::newRow("split phone") << none << entity_type::phone << "Tel 555- 123-4567" << QStringList{"123-4567", "555-"};
    QTest::newRow("split passport") << none << entity_type::passport << "No. A1234 5678" << QStringList{"5678", "A1234"};
    QTest::newRow("split SSN with a full stop after it")
        << none << entity_type::ssn << "SSN 123-45- 6789." << QStringList{"123-45-", "6789."};
}

// A window takes a value only when the value is all of its words, and never makes one of
// amounts: W-2 boxes side by side stay readable.
void WordMatchingTest::digitWindowGluesWholeValuesOnly()
{
    QFETCH(QString, earlier);
    QFETCH(QString, type);
    QFETCH(QString, page);
    QFETCH(QStringList, added);

    MatchingDoc doc({pageOf(page)});
    MatchedTexts matched;
    if (!earlier.isEmpty())
        doc.bridge._createAdHocRects(typedIntent(earlier), &entityPattern(earlier), matched);
    // Kept apart from the set of the earlier run, so that only what the second type adds is
    // compared.
    MatchedTexts second;
    doc.bridge._createAdHocRects(typedIntent(type), &entityPattern(type), second);
    QStringList texts = second.values();
    // Sorted because the order in which windows find the pieces does not matter here. The expected
    // lists in the rows must be in sorted order as well.
    texts.sort();
    QCOMPARE(texts, added);
}

void WordMatchingTest::garbledAddressCoveredWhole_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("covered");
    QTest::newRow("stray glyph before the at sign")
        << "Email: patient7?@example.com" << QStringList{"patient7?@example.com"};
    QTest::newRow("stray glyph with a full stop after")
        << "write to j.doe)@mail.example.org." << QStringList{"j.doe)@mail.example.org."};
    QTest::newRow("an address read well is covered once") << "mail jo@example.com" << QStringList{"jo@example.com"};
    // Neither word has a dotted domain after the at sign, and the sign alone is not enough to
    // cover a word.
    QTest::newRow("a handle without a domain") << "follow @example and me@home" << QStringList{};
}

// A word that holds an e-mail domain after "@" is covered whole even when the OCR garbled the
// address before it.
void WordMatchingTest::garbledAddressCoveredWhole()
{
    QFETCH(QString, page);
    QFETCH(QStringList, covered);
    MatchingDoc doc({pageOf(page)});
    MatchedTexts matched;
    doc.bridge._createAdHocRects(typedIntent(entity_type::email), &entityPattern(entity_type::email), matched);
    QCOMPARE(doc.placedTexts(0), covered);
}

void WordMatchingTest::longLineIsMatched()
{
    QStringList parts;
    int values = 0;
    // Every tenth word is a number and the rest are plain words, until the single line reaches
    // 20000 characters. Both kinds are counted, so a search that stopped early would show in
    // either total.
    for (int i = 0; parts.join(u' ').size() < 20000; ++i) {
        if (i % 10 == 0) {
            // Starting at 1000 keeps the last group at four digits for the whole loop, which needs
            // far fewer than 9000 words, and makes each number different.
            parts.append(QStringLiteral("123-45-%1").arg(1000 + i));
            ++values;
        } else {
            parts.append(QStringLiteral("word%1").arg(i));
        }
    }
    MatchingDoc doc({pageOf(parts.join(u' '))});
    MatchedTexts matched;
    QCOMPARE(doc.bridge._createAdHocRects(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn), matched),
             values);
    // Every "wordN" cleans to "word".
    QCOMPARE(doc.bridge._createAdHocRects(textIntent(QStringLiteral("word15")), nullptr, matched),
             parts.size() - values);
}

void WordMatchingTest::countInRawTexts_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("pageTexts");
    QTest::addColumn<int>("count");

    // "johnny" only begins with the target and is not counted, and the empty page adds nothing:
    // one on the first page and one on the third.
    QTest::newRow("whole words, any case, every page") << "john" << QStringList{"John and johnny", "", "JOHN"} << 2;
    QTest::newRow("ends in a non-word character") << "C++" << QStringList{"C++ and C++11"} << 1;
    QTest::newRow("empty target") << "" << QStringList{"a b c"} << 0;
    QTest::newRow("blank target") << "  " << QStringList{"a b c"} << 0;
    // The doubled backslash is C++ spelling: the target is the three characters a, backslash and
    // s, and must not turn into a pattern for a blank.
    QTest::newRow("backslash s is literal") << "a\\s" << QStringList{"x a\\s y as a s"} << 1;
    QTest::newRow("backslash u is literal") << "a\\u0041" << QStringList{"a\\u0041 aA"} << 1;
    QTest::newRow("unbalanced parenthesis") << "(555" << QStringList{"call a(555 or (555"} << 1;
    QTest::newRow("word boundary stays ASCII") << "José" << QStringList{"José Josés"} << 1;
}

void WordMatchingTest::countInRawTexts()
{
    QFETCH(QString, target);
    QFETCH(QStringList, pageTexts);
    QFETCH(int, count);

    // Counting needs only the page texts, so the bridge is used without OCR words or a document.
    CopilotBridge bridge(nullptr);
    bridge.setPages(test::pagesOf(pageTexts));
    QCOMPARE(bridge._countInRawTexts(textIntent(target), nullptr), count);
    // Replaces the pages of the row, so the second count starts afresh: two numbers on the first
    // page, none on the empty one and one on the last.
    bridge.setPages(test::pagesOf({QStringLiteral("123-45-6789 and 987-65-4321"), QString(), QStringLiteral("111-22-3333")}));
    QCOMPARE(bridge._countInRawTexts(typedIntent(entity_type::ssn), &entityPattern(entity_type::ssn)), 3);
}
