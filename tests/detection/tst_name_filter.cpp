/*
 * Checks the filter that decides whether a candidate string is likely a person's name, and the
 * table of known given names it relies on. The candidate rows give two verdicts each, one for the
 * strict form and one for the relaxed form, and many come in near-identical pairs that isolate a
 * single rule. Smaller tests cover the given-name lookup and accent stripping. The table is
 * examined both as a set and as the raw array it was written in, because a set would hide
 * duplicates and order.
 */
#include "tst_name_filter.h"

#include "detection/known_first_names.h"
#include "detection/name_filter.h"
#include "services/ecma_regex.h"

#include <QTest>

#include <algorithm>
#include <iterator>

using namespace quendral;
using namespace Qt::StringLiterals;

namespace {

// The committed table as written, duplicates and order included.
const char *const kTableAsWritten[] = {
#include "detection/known_first_names_data.inc"
};

// Length of the unsorted block at the end of the table. It must change together with the data,
// because the order test uses it to find where the sorted part stops: 8509 - 69 = 8440.
constexpr qsizetype kAppendedNames = 69;

QStringList sortedOverlap(const QSet<QString> &set)
{
    QStringList overlap;
    for (const QString &word : set) {
        if (knownFirstNames().contains(word))
            overlap.append(word);
    }
    // A set iterates in no fixed order; sorting lets callers compare with a literal list and keeps
    // failure messages stable.
    overlap.sort();
    return overlap;
}

} // namespace

void NameFilterTest::filtersCandidates_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("strict");
    // Relaxed is not simply more lenient: the Branch Lee row passes the strict form and fails the
    // relaxed one, so both verdicts have to be given for each row.
    QTest::addColumn<bool>("relaxed");

    QTest::newRow("given name and surname") << u"John Smith"_s << true << true;
    // Neither word is in the table, so the strict form has nothing to go by.
    QTest::newRow("no given name: only the relaxed form trusts it") << u"Reyes Kowalski"_s << false << true;
    QTest::newRow("lone surname after a salutation") << u"Dear Morrison"_s << true << true;
    QTest::newRow("lone surname") << u"Morrison"_s << false << false;
    QTest::newRow("salutation alone") << u"Dear"_s << false << false;
    // Police is refused in other rows, such as the one with rank words, but directly after a
    // salutation a lone word is accepted unchecked.
    QTest::newRow("lone word after a salutation skips the word lists") << u"Dear Police"_s << true << true;
    QTest::newRow("lone particle after a salutation counts as the one word") << u"Dear van"_s << true << true;
    QTest::newRow("comma kept when counting the parts of a lone word") << u"Dear, Morrison"_s << true << true;
    // Without a blank the whole text is a single piece, so no separate word follows the
    // salutation. The row above has the blank and passes.
    QTest::newRow("comma joining two words makes one") << u"Dear,Morrison"_s << false << false;
    QTest::newRow("title alone after a salutation") << u"Honorable Mayor"_s << false << false;
    QTest::newRow("salutation before a title") << u"Dear Governor"_s << false << false;
    QTest::newRow("surname joined to a title") << u"Neill Mayor"_s << false << false;
    QTest::newRow("salutation after a name") << u"Mary Smith Sincerely"_s << false << false;
    QTest::newRow("title before a given name") << u"Senator Mary Smith"_s << true << true;
    QTest::newRow("lone surname after a title") << u"Mayor Daley"_s << true << true;
    // Park is tolerated because three words are counted, it comes last, and a given name precedes
    // it. The next three rows each break one of these conditions.
    QTest::newRow("place word last of three after a given name") << u"Mary Ann Park"_s << true << true;
    QTest::newRow("place word in a two-word candidate") << u"Mary Park"_s << false << false;
    QTest::newRow("place word not last") << u"Park Mary Smith"_s << false << false;
    QTest::newRow("place word last but no given name before it") << u"Reyes Kowalski Park"_s << false << false;
    // Dear is not counted, which leaves two words and makes this the same case as Mary Park.
    QTest::newRow("three words counted after the salutation") << u"Dear Ann Park"_s << false << false;
    QTest::newRow("salutation then three words with a place") << u"Dear Mary Ann Park"_s << true << true;
    // June is in the table as well, but the document words are consulted first and win.
    QTest::newRow("document word before the table") << u"June Carter"_s << false << false;
    QTest::newRow("four counted words") << u"Mary Jo Ann Smith"_s << false << false;
    // Four words are written, but van and der do not count, so two remain and the limit of three
    // is kept.
    QTest::newRow("particles not counted") << u"Jan van der Berg"_s << true << true;
    // The word van is both a particle and a table entry, so it can serve as the given name here.
    QTest::newRow("particle found in the table") << u"Van Morrison"_s << true << true;
    QTest::newRow("dropped la and quinta: a place, not a person") << u"La Quinta"_s << false << true;
    QTest::newRow("rank and office words") << u"Police Officer Brown"_s << false << false;
    QTest::newRow("document word in the relaxed form") << u"Account Manager Lee"_s << false << false;
    // The one combination where strict accepts and relaxed refuses: the relaxed form applies an
    // additional list of role words.
    QTest::newRow("role word only in the relaxed form") << u"Branch Lee"_s << true << false;
    QTest::newRow("hyphen part of three letters") << u"Jean-Luc Picard"_s << true << true;
    // Jo and Bo have two letters each, too short to be looked up as parts. In the next row the
    // accent on the first part changes the strict verdict.
    QTest::newRow("hyphen parts shorter than three letters") << u"Jo-Bo Kowalski"_s << false << true;
    QTest::newRow("short hyphen part through its accent-free form") << u"Jö-Bo Kowalski"_s << true << true;
    QTest::newRow("accent-free form") << u"José García"_s << true << true;
    // Accent stripping maps lower-case letters only, so the É would survive if the word were not
    // lower-cased first.
    QTest::newRow("upper-case accented letter lower-cased first") << u"JOSÉ Kowalski"_s << true << true;
    QTest::newRow("comma between surname and given name") << u"Smith, John"_s << true << true;
    // If the empty piece before the blank were counted there would be four words, and the
    // candidate would fail like Mary Jo Ann Smith.
    QTest::newRow("leading blank does not add a word") << u" John Paul Smith"_s << true << true;
    // The opposite risk: a phantom third word would let the place word Park pass as the last of
    // three.
    QTest::newRow("leading blank does not make a third word") << u" Mary Park"_s << false << false;
    QTest::newRow("leading blank before a lone surname") << u" Morrison"_s << false << false;
    QTest::newRow("trailing blank does not add a word") << u"John Paul Smith "_s << true << true;
    QTest::newRow("no-break space trimmed") << u"\u00A0John Paul Smith"_s << true << true;
    QTest::newRow("ideographic space splits words") << u"Mary\u3000Ann\u3000Park"_s << true << true;
    QTest::newRow("em space splits words") << u"Mary\u2003Park"_s << false << false;
    // The word doe is deliberately absent from the table, so it is the field label that makes this
    // pass.
    QTest::newRow("lone word in a labelled name field") << u"Last Name: DOE"_s << true << true;
    QTest::newRow("lone word after a field label without a colon") << u"Given Names HAPPY"_s << true << true;
    QTest::newRow("form vocabulary in a name field") << u"Last Name: Police"_s << false << false;
    // Without a colon the label is weaker evidence: HAPPY is accepted above, but Tag is read as
    // part of a heading.
    QTest::newRow("a heading after a field label without a colon") << u"Name Tag"_s << false << false;
    QTest::newRow("label alone") << u"Last Name"_s << false << false;
    QTest::newRow("lone surname after a card's LN label") << u"LN HARTWELL"_s << true << true;
    QTest::newRow("lone word after a card's FN label with a colon") << u"FN: Hartwell"_s << true << true;
    // The LN and FN labels count only in capitals and as whole words, as this row and the next one
    // show.
    QTest::newRow("a card label in lower case is no label") << u"ln Hartwell"_s << false << false;
    QTest::newRow("a card label's letters opening a word") << u"FNA Hartwell"_s << false << false;
    QTest::newRow("lone surname after another title") << u"Senator Warren"_s << true << true;
    QTest::newRow("a place after a title") << u"Governor Street"_s << false << false;
    // Four words are written; leaving out the initial brings the count within the limit of three.
    QTest::newRow("a middle initial is not counted") << u"Rudolph W. Giuliani Jr"_s << true << true;
    // Pat alone does not satisfy the strict form when the words around it are unknown, while the
    // relaxed form lets the run through.
    QTest::newRow("OCR debris around a given name") << u"Complate Pat Vand"_s << false << true;
    QTest::newRow("a heading in capitals before a given name") << u"OPERATING Iver"_s << false << false;
    QTest::newRow("a person's label in the run") << u"Doe Jane Spouse"_s << false << false;
    QTest::newRow("a one-letter hyphen part makes a word, not a name") << u"Radiology Chest X-Ray"_s << false << true;
    QTest::newRow("a form's heading in capitals") << u"BULLETIN DE PAIE"_s << false << false;
    QTest::newRow("filler text") << u"Lorem Ipsum"_s << false << false;
    QTest::newRow("a signature block's words") << u"Authorized Signatory"_s << false << false;
    QTest::newRow("a form's heading of form words in capitals") << u"GROSS PAY"_s << false << false;
    QTest::newRow("capitals without a known given name: the model is trusted") << u"NGUYEN THI"_s << false << true;
    QTest::newRow("three words in capitals, one short") << u"TRAN VAN AN"_s << true << true;
    QTest::newRow("a rate and a tax's short name") << u"Taux TVA"_s << false << false;
    QTest::newRow("OCR debris with a lower-case word") << u"Bishitaea ae"_s << false << false;
    // Input without any word must give false in both forms.
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("blanks only") << u" \t "_s << false << false;
    QTest::newRow("commas only") << u",,"_s << false << false;
}

void NameFilterTest::filtersCandidates()
{
    QFETCH(QString, candidate);
    QFETCH(bool, strict);
    QFETCH(bool, relaxed);
    // The second argument defaults to the strict form.
    QCOMPARE(isLikelyPersonName(candidate), strict);
    QCOMPARE(isLikelyPersonName(candidate, true), relaxed);
}

void NameFilterTest::hasKnownFirstName_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("expected");

    // The known name may stand anywhere in the list; here it is the second word.
    QTest::newRow("any word") << QStringList{u"Kowalski"_s, u"Mary"_s} << true;
    QTest::newRow("upper case") << QStringList{u"JOHN"_s} << true;
    QTest::newRow("accent-free form") << QStringList{u"José"_s} << true;
    // This lookup does not split at hyphens. The filter does so itself, which is why Jean-Luc
    // Picard passes there.
    QTest::newRow("whole word only, not its hyphen parts") << QStringList{u"Jean-Luc"_s} << false;
    QTest::newRow("none known") << QStringList{u"Reyes"_s, u"Kowalski"_s} << false;
    QTest::newRow("no words") << QStringList{} << false;
}

void NameFilterTest::hasKnownFirstName()
{
    QFETCH(QStringList, words);
    QFETCH(bool, expected);
    QCOMPARE(_hasKnownFirstName(words), expected);
}

void NameFilterTest::stripsAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Most letters map one to one, but æ becomes ae and ß becomes ss, so 31 letters turn into 33.
    // Offsets into the stripped text do not fit the original.
    QTest::newRow("every mapped letter") << u"àáâãäåèéêëìíîïòóôõöùúûüýÿñðøæßç"_s
                                         << u"aaaaaaeeeeiiiiooooouuuuyyndoaessc"_s;
    // Callers therefore have to lower-case the text before stripping.
    QTest::newRow("upper-case accented letters kept") << u"ÀÉÑ"_s << u"ÀÉÑ"_s;
    // Only the ó is mapped; ł, ź, the curly apostrophe and the emoji's surrogate pair pass through
    // unchanged.
    QTest::newRow("other units kept") << u"o’brien-łódź 😀"_s << u"o’brien-łodź 😀"_s;
    QTest::newRow("empty") << QString() << QString();
}

void NameFilterTest::stripsAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(_stripAccentsSimple(text), expected);
}

void NameFilterTest::tableHasTheExpectedShape()
{
    const QSet<QString> &names = knownFirstNames();
    // Pinned on purpose: adding or removing a name means updating this number as well.
    QCOMPARE(names.size(), 8509);
    // The set drops repeats, so equal sizes prove that the written table has none.
    QCOMPARE(qsizetype(std::size(kTableAsWritten)), names.size()); // no duplicates

    // Lower-case ASCII words joined by single blanks or hyphens. An accented or capitalised entry
    // would never match, because words are lower-cased and stripped for the lookup.
    const QRegularExpression form = ecmaRegex(u"^[a-z]+([ -][a-z]+)*$"_s);
    QVERIFY(form.isValid());
    qsizetype hyphenated = 0;
    qsizetype spaced = 0;
    for (const QString &name : names) {
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        // The upper bound is in use: helen-elizabeth has 5 + 1 + 9 = 15 characters.
        QVERIFY2(name.size() >= 2 && name.size() <= 15, qPrintable(name));
        hyphenated += name.contains(u'-') ? 1 : 0;
        spaced += name.contains(u' ') ? 1 : 0;
    }
    QCOMPARE(hyphenated, 19);
    QCOMPARE(spaced, 6);
}

void NameFilterTest::tableOverlapsTheFilterSetsAsDesigned()
{
    const QStringList documentOverlap = sortedOverlap(_documentWords());
    // On a mismatch the whole overlap is printed, so the word that came or went can be seen. These
    // words are refused as document words even though the table holds them.
    QVERIFY2(documentOverlap.size() == 25, qPrintable(documentOverlap.join(u' ')));
    const QStringList placeOverlap = sortedOverlap(_placeWords());
    QVERIFY2(placeOverlap.size() == 16, qPrintable(placeOverlap.join(u' ')));

    const QStringList particleOverlap = sortedOverlap(nameParticles());
    // Listed in full because an overlap changes a verdict: a particle that is also in the table
    // can stand as the given name, as in Van Morrison.
    QCOMPARE(particleOverlap, (QStringList{u"ab"_s, u"al"_s, u"ben"_s, u"de"_s, u"del"_s, u"den"_s, u"der"_s,
                                           u"di"_s, u"el"_s, u"mac"_s, u"van"_s, u"von"_s}));
}

void NameFilterTest::tableHoldsTheNamedRows()
{
    // A sample from each part of the table, so that losing a whole group shows up by name and not
    // only as a wrong total.
    const QStringList named{
        // the head of the alphabetical bulk
        u"aaren"_s, u"aarika"_s, u"aaron"_s, u"abagael"_s, u"abbe"_s, u"abbey"_s, u"abbi"_s, u"abbie"_s,
        // hyphenated and spaced entries
        u"anne-marie"_s, u"jo-ann"_s, u"helen-elizabeth"_s, u"jo ann"_s, u"zsa zsa"_s, u"de witt"_s,
        // the appended names
        u"aarav"_s, u"chioma"_s, u"kwame"_s, u"priya"_s, u"yusuke"_s,
        // also document words, so rejected before the table is consulted
        u"may"_s, u"june"_s, u"april"_s, u"august"_s, u"chase"_s, u"ford"_s, u"morgan"_s, u"price"_s,
        u"tuesday"_s, u"sergeant"_s,
        // also place words
        u"park"_s, u"lane"_s, u"brook"_s, u"glen"_s, u"west"_s, u"court"_s,
        // also ordinary words
        u"will"_s, u"mark"_s, u"grant"_s, u"hope"_s, u"faith"_s, u"grace"_s, u"rose"_s, u"hunter"_s,
        u"major"_s, u"page"_s, u"king"_s,
    };
    for (const QString &name : named)
        QVERIFY2(knownFirstNames().contains(name), qPrintable(name));
    // Ordinary words and places that the source lists carry as names; "la" and "quinta" would
    // let the hotel chain through.
    for (const char *word : {"la", "quinta", "see", "mayor", "minor", "york", "dame", "hall", "doe", "job", "bill", "archer"})
        QVERIFY2(!knownFirstNames().contains(QString::fromLatin1(word)), word);
}

void NameFilterTest::tableDataIsSortedWithAdditionsLast()
{
    // A hand edit that breaks the generator's order shows here; the appended names are the
    // last block and start with aarav.
    const qsizetype bulk = qsizetype(std::size(kTableAsWritten)) - kAppendedNames;
    // The index bulk is the first entry after the sorted part, so a wrong kAppendedNames also
    // fails here.
    QCOMPARE(QString::fromLatin1(kTableAsWritten[bulk]), u"aarav"_s);
    // Stops before the appended block, because aarav would sort far ahead of the last bulk name.
    for (qsizetype i = 1; i < bulk; ++i) {
        // The strict comparison rules out repeats too. It goes by byte value, in which a blank
        // comes before a hyphen and both before letters, so jo ann precedes jo-ann.
        QVERIFY2(qstrcmp(kTableAsWritten[i - 1], kTableAsWritten[i]) < 0, kTableAsWritten[i]);
    }
}
