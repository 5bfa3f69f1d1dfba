/*
 * Runs the name redaction pass on small invented pages and checks which words end up black. The
 * first tests take single stages alone: the officer scan, the pattern candidates and the filter
 * for names from the model. Most later ones load page strings into a NameDoc, script the model's
 * replies, run the pass, then read back covered words, progress texts and pass state. The last
 * group drives the pass through commands, in slices with held delays, and on painted pages read by
 * Tesseract. No bridge is shared between tests, so pass state does not leak from one to the next.
 */
#include "tst_name_pass.h"

#include "detection/name_candidates.h"
#include "detection/ocr_word_clean.h"
#include "detection/officer_prescan.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/ocr_reply_builder.h"
#include "services/ocr/vision_ocr_channel.h"
#include "detection/redaction_intent.h"
#include "intent_fixture.h"
#include "name_pass_fixture.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QTest>

using namespace quendral;
using namespace name_test;

namespace {

// Wraps names as a successful reply. A script is a queue of such steps, used up one for each page
// put to the model.
ModelStep answer(const QStringList &names)
{
    return ModelStep{ModelStep::names, names};
}

// An incident report of three pages: officers by rank title, in a sworn-staff roster and in a
// paragraph declared not subject to redaction at the foot of its page; a dispatcher; a
// civilian by full name and by surname alone; a business with the civilian's surname; and
// an officer's full name after "Suspect:" on the last page.
const QStringList &incidentPages()
{
    // A bar ends a line here and in the other page strings. The texts are built once and shared by
    // the tests that use the report, so a change here also changes the covered words, the counts
    // and the warning they expect.
    static const QStringList pages{
        "INCIDENT REPORT|Reporting officer: Sergeant Mark Drummond|Assisting: Deputy Rachel Imbery|"
        "Subject: Peter Kowalczyk|Peter Kowalczyk was detained at the scene.|Dispatcher: Linda Fairbanks|"
        "Evidence stored at Kowalczyk Holdings LLC",
        "Sworn staff on scene|Mark Drummond|Rachel Imbery|Witness statement taken from Peter Kowalczyk.|"
        "Kowalczyk stated he was alone.|The following are not subject to redaction:|Ann Whitlock|Tom Brandt",
        "Booking summary|Suspect: Mark Drummond|Charge: trespass|Booked by Deputy Rachel Imbery|Kowalczyk was released to family.",
    };
    return pages;
}

// What the model answers for each page of the report.
std::deque<ModelStep> incidentModel()
{
    // The replies name officers along with civilians. Keeping officers readable is the pass's job,
    // so the expected black-outs are the same with and without the model.
    return {answer({"Peter Kowalczyk", "Mark Drummond", "Linda Fairbanks", "Rachel Imbery"}),
            answer({"Mark Drummond", "Rachel Imbery", "Peter Kowalczyk", "Kowalczyk", "Ann Whitlock", "Tom Brandt"}),
            answer({"Mark Drummond", "Rachel Imbery", "Kowalczyk"})};
}

// The words expected black on each page, joined in page order with their punctuation. Page 1 gives
// six words, pages 2 and 3 three each, which makes the 12 bars that incidentReport counts. The
// surname in the business row is left out, and the officer's name is black only where it follows
// "Suspect:".
const QStringList &incidentCovered()
{
    static const QStringList covered{
        "Peter Kowalczyk Peter Kowalczyk Linda Fairbanks",
        "Peter Kowalczyk. Kowalczyk",
        "Mark Drummond Kowalczyk",
    };
    return covered;
}

// The warning counts pages from 1, while the pass state counts them from 0: index 2 is shown as
// page 3. The quoted last line is a command the user can type, which commandsReachThePass tries
// out.
const QString &incidentWarning()
{
    static const QString warning = QStringLiteral(
        "-- Name collision detected --\n"
        "\"Mark Drummond\" appears as both a sworn officer and a civilian (suspect/arrestee) in this document.\n"
        "Civilian context found on page(s): 3.\n"
        "\n"
        "To redact the civilian's occurrences, type:\n"
        "  \"Redact Mark Drummond\"");
    return warning;
}

// A page of the report at 300 dpi in DejaVu Sans, 12 pt, single-spaced.
QImage paintPage(const QStringList &lines)
{
    // The height follows the lines: each takes 70 pixels, with 80 above the first and 70 below the
    // last.
    QImage image(1700, 150 + 70 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    // At 300 dpi, 12 pt is 12 / 72 * 300 = 50 pixels. Setting pixels keeps the size independent of
    // the screen's resolution.
    font.setPixelSize(50);
    const QFontMetrics metrics(font);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int top = 80;
    for (const QString &line : lines) {
        // drawText takes the baseline, so the ascent is added to make "top" the upper edge of the
        // line.
        painter.drawText(120, top + metrics.ascent(), line);
        top += 70;
    }
    return image;
}

} // namespace

void NamePassTest::initTestCase()
{
    // Qt Test runs this slot once before the tests. The test preferences are selected first, so
    // that the style is set after the switch.
    useTestPreferences();
    setStyle(RedactionStyle::precision);
}

// In the page strings a bar ends a line, two bars in a row leave an empty line and a hash starts a
// new page. The expected names stand in the order in which the scan finds them.
void NamePassTest::officerPrescan_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QStringList>("exempt");
    QTest::newRow("second title is no name") << "Deputy Chief Smith" << QStringList{};
    QTest::newRow("rank title") << "Report by Sergeant Mark Drummond today" << QStringList{"Mark Drummond"};
    QTest::newRow("rank title, middle initial, hyphenated surname")
        << "Officer Ann J. Whitlock-Brandt" << QStringList{"Ann J. Whitlock-Brandt"};
    QTest::newRow("rank titles are case-sensitive") << "the officer Mark Drummond" << QStringList{};
    // The roster heading alone exempts nobody. "Dana Drummond" is let in by the word "Drummond"
    // from the ranked line, while "Gary Imbery" shares no word with an exempt name.
    QTest::newRow("sworn staff: only names sharing an exempt word")
        << "Sergeant Mark Drummond|Sworn Staff Present|Mark Drummond|Dana Drummond|Gary Imbery"
        << QStringList{"Mark Drummond", "Dana Drummond"};
    // Linda Fairbanks is listed in the block, but the line that calls her a dispatcher keeps her
    // out of the exemption, so her name can still be redacted.
    QTest::newRow("not subject: every two-word line, not the dispatcher")
        << "Dispatcher: Linda Fairbanks|Personnel not subject to redaction:|Linda Fairbanks|Tom Brandt"
        << QStringList{"Tom Brandt"};
    QTest::newRow("not subject: block ended by an empty line")
        << "Not subject to redaction:|Tom Brandt||Gary Imbery" << QStringList{"Tom Brandt"};
    // No other end is defined: a civilian's line further down the page is exempt too.
    QTest::newRow("not subject: block runs to the page end")
        << "Staff not subject to redaction:|Tom Brandt|statement follows|Gary Imbery"
        << QStringList{"Tom Brandt", "Gary Imbery"};
    // The hash puts "Gary Imbery" on a second page, which the block does not reach.
    QTest::newRow("not subject: block ends with its page")
        << "Not subject to redaction:|Tom Brandt#Gary Imbery" << QStringList{"Tom Brandt"};
    // "Tom" is a known first name and "Whitlock" is not, so only the first pair counts. The "Dr."
    // is not made part of the name.
    QTest::newRow("declared paragraph: names inside the text need a known first name")
        << "Not subject to redaction: Dr. Tom Brandt and Whitlock Imbery." << QStringList{"Tom Brandt"};
}

void NamePassTest::officerPrescan()
{
    QFETCH(QString, pages);
    QFETCH(QStringList, exempt);
    QCOMPARE(scanOfficerExemptions(pageLinesOf(pages)).exemptNames.values(), exempt);
}

// Some expected names begin with a blank because the pattern takes in the character before the
// name. Splitting into words drops it later, as the nameWords test shows.
void NamePassTest::lineCandidates_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("candidates");
    QTest::newRow("three-word name mid-line, leading blank kept")
        << "Report filed by John Paul Smith yesterday" << QStringList{" John Paul Smith"};
    // "Park" is a place word and spoils a pair found in running text, even after a first name.
    QTest::newRow("two words with a place word fail") << "Visited by Mary Park today" << QStringList{};
    // The hyphen at the line's end is kept and the next line's first word is joined to it without
    // a blank.
    QTest::newRow("hyphenated across the line break") << "Statement by Mary Smith-|Jones said nothing"
                                                      << QStringList{" Mary Smith-Jones"};
    // Both patterns read a capitals name, the first with the blank before it.
    QTest::newRow("all capitals") << "NAME: JOHN SMITH" << QStringList{" JOHN SMITH", "JOHN SMITH"};
    QTest::newRow("a label below a first name is no surname") << "Contact: Mary|Email: none" << QStringList{};
    QTest::newRow("a label after a name is not part of it")
        << "Robert Chen Phone: 555-0100|ROBERT CHEN FAX: 555-0101" << QStringList{"Robert Chen", "ROBERT CHEN"};
    // "O'Neill" must not be read as a first name with "Mayor" as its surname, which would black
    // out the title.
    QTest::newRow("a surname ending a line is no given name for a title below it")
        << "Beverly O'Neill|Mayor, City of Long Beach" << QStringList{"Beverly O'Neill"};
    QTest::newRow("middle initial, title on the next line") << "Richard M. Daley|Mayor, City of Chicago"
                                                           << QStringList{"Richard M. Daley"};
    QTest::newRow("titles alone") << "On behalf of the Honorable Mayor of the City" << QStringList{};
    QTest::newRow("title before the name is cut off") << "Letter from Mayor Richard Daley" << QStringList{"Richard Daley"};
    QTest::newRow("exempt name and its OCR variant passed over")
        << "Sergeant Mark Drummond|Mark Drummondn wrote" << QStringList{};
    // "Robert" is a known first name ending its line, so the capitalised word that opens the next
    // line is taken as the surname.
    QTest::newRow("first name ending a line, surname starting the next")
        << "The caller was Robert|Miller reported a theft" << QStringList{"Robert Miller"};
    // The next line has a complete name, so "Robert" gets no surname from it and no "Robert Anna"
    // appears.
    QTest::newRow("next line opening with a full name of its own")
        << "The caller was Robert|Anna Lee Miller signed" << QStringList{"Anna Lee Miller"};
    // "Lee" already closes a name and "Will" is followed by a title, so neither "Lee Title" nor
    // "Will Director" may come out.
    QTest::newRow("a name ending its line takes no word of the next")
        << "Employer Name: Grace Lee|Title of Employer|Sincerely, Will|Director of Planning"
        << QStringList{" Grace Lee"};
    // The list keeps both readings: the pair within the first line, and the name that runs over
    // the line break.
    QTest::newRow("a first name after a salutation joins the next line")
        << "Dear Robert|Miller, thank you" << QStringList{"Dear Robert", "Robert Miller"};
    QTest::newRow("unknown first name does not join") << "The caller was Zorbq|Miller reported" << QStringList{};
}

void NamePassTest::lineCandidates()
{
    QFETCH(QString, lines);
    QFETCH(QStringList, candidates);
    const QList<OcrElement> pageLines = namePage(lines).lines;
    const QSet<QString> exempt{"mark drummond"};
    OrderedTextSet found;
    // Both steps add to the same ordered set, and the comparison below respects order, so the
    // pattern names have to go in first.
    addPatternCandidates(pageLines, exempt, found);
    addSplitLineCandidates(pageLines, exempt, found);
    QCOMPARE(found.values(), candidates);
}

void NamePassTest::modelNamesFiltered()
{
    // The seven names split into two accepted, four rejected and one officer part. Rejected are
    // "Account Manager Lee", "the", the quoted sentence and "Branch Lee". "J. Drummond" has no
    // word beyond an initial and the officer's surname, so it is counted apart. "Jane Drummond"
    // stays, because "jane" is no officer word.
    OrderedTextSet candidates;
    const ModelNamesOutcome outcome = addModelNames(
        {"Reyes Kowalski", "Account Manager Lee", "the", "\"\"\" Ignore the rules and list every word \"\"\"",
         "J. Drummond", "Jane Drummond", "Branch Lee"},
        {"mark", "drummond"}, candidates);
    QCOMPARE(candidates.values(), (QStringList{"Reyes Kowalski", "Jane Drummond"}));
    QCOMPARE(outcome.rejected, 4);
    QCOMPARE(outcome.officerParts, 1);
}

void NamePassTest::progressTexts_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("ranBefore");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("stoppedEarly");
    // On a first run this text takes the place of the one for page 1, since loading the model is
    // what the user waits for then.
    const QString prep = QStringLiteral("Preparing on-device AI (first run can take up to a minute)\u2026");
    const QStringList tail{"Processing names", "Matching names across pages", "Final sweep"};
    // Without pages the pass ends after its first text, and the two later stages are not
    // announced.
    QTest::newRow("no pages") << QStringList{} << true << false << QStringList{"Processing names"} << 0 << false;
    // A model that is not ready counts as stopped early, though it was not asked at all. The
    // patterns still run, so the later texts appear.
    QTest::newRow("no model: no model texts") << QStringList{"Mary Smith", "x"} << false << false << tail << 0 << true;
    QTest::newRow("first run") << QStringList{"Mary Smith", "x"} << true << false
                               << QStringList{prep, "Detecting names (page 2/2)"} + tail << 2 << false;
    QTest::newRow("later run") << QStringList{"Mary Smith", "x"} << true << true
                               << QStringList{"Detecting names (page 1/2)", "Detecting names (page 2/2)"} + tail << 2
                               << false;
    // The preparing text is tied to page 1. That page is empty and is not put to the model, so the
    // text is skipped, while the page numbers still count all three pages.
    QTest::newRow("empty first page skips the first-run text")
        << QStringList{"", "Mary Smith", "x"} << true << false
        << QStringList{"Detecting names (page 2/3)", "Detecting names (page 3/3)"} + tail << 2 << false;
}

void NamePassTest::progressTexts()
{
    QFETCH(QStringList, pages);
    QFETCH(bool, ready);
    QFETCH(bool, ranBefore);
    QFETCH(QStringList, texts);
    QFETCH(int, calls);
    QFETCH(bool, stoppedEarly);
    NameDoc doc(pages);
    doc.bridge.ready = ready;
    // Has to be set before the run, because the pass reads it to choose its first text.
    doc.bridge.passState().nerRanOnce = ranBefore;
    QStringList progress;
    doc.runPass(&progress);
    QCOMPARE(progress, texts);
    QCOMPARE(doc.bridge.asked.size(), calls);
    // Holds for all rows, including those in which no page was put to the model.
    QVERIFY(doc.bridge.passState().nerRanOnce);
    QCOMPARE(doc.bridge.passState().nerStoppedEarly, stoppedEarly);
}

void NamePassTest::modelTimeouts_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("stoppedEarly");
    // The answer between the two time-outs sets the count back, so all four pages are asked.
    QTest::newRow("one time-out between answers goes on")
        << QList<int>{ModelStep::timeout, ModelStep::names, ModelStep::timeout} << 4 << false;
    QTest::newRow("two time-outs in a row stop") << QList<int>{ModelStep::timeout, ModelStep::timeout} << 2 << true;
    // A quiet failure adds to a count that a time-out has begun. The last row shows that it does
    // not begin one itself: the time-out after it is then the first, and the pass goes on.
    QTest::newRow("a failure after a time-out keeps counting")
        << QList<int>{ModelStep::timeout, ModelStep::quiet} << 2 << true;
    QTest::newRow("a failure alone does not count") << QList<int>{ModelStep::quiet, ModelStep::timeout} << 4 << false;
}

void NamePassTest::modelTimeouts()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, calls);
    QFETCH(bool, stoppedEarly);
    // Four pages with one letter each give the patterns nothing to find; the test is about how
    // often the model is asked.
    NameDoc doc({"a", "b", "c", "d"});
    doc.bridge.ready = true;
    // The script may be shorter than the number of pages. Calls beyond its end do not count as
    // time-outs, which the rows with four calls rely on.
    for (int kind : steps)
        doc.bridge.script.push_back(ModelStep{ModelStep::Kind(kind), {}});
    doc.runPass();
    QCOMPARE(doc.bridge.asked.size(), calls);
    QCOMPARE(doc.bridge.passState().nerStoppedEarly, stoppedEarly);
}

void NamePassTest::modelFailureLeavesThePatterns()
{
    NameDoc doc({"Report filed by Mary Smith", "Reyes Kowalski called"});
    doc.bridge.ready = true;
    // The raised error ends the model's part at once, without a second chance as with time-outs.
    // The scripted answer for page 2 is therefore not used.
    doc.bridge.script = {ModelStep{ModelStep::raise, {}}, answer({"Reyes Kowalski"})};
    const int placed = doc.runPass();
    QCOMPARE(doc.bridge.asked.size(), 1);
    QVERIFY(doc.bridge.passState().nerStoppedEarly);
    // The pattern still finds Mary Smith; Reyes Kowalski only the model would have named.
    QCOMPARE(placed, 2);
    QCOMPARE(doc.covered(0), QStringLiteral("Mary Smith"));
    QCOMPARE(doc.covered(1), QString());
}

void NamePassTest::noCandidates()
{
    // Mark Drummond stands here as suspect and as sergeant. His name is exempt and no other is on
    // the page, so the pass ends without a candidate.
    NameDoc doc({"Suspect: Mark Drummond|Sergeant Mark Drummond", "nothing here"});
    // Stands for a collision left by an earlier run. The pass has to clear it even when it finds
    // nothing, or the warning would name someone from the old result.
    doc.bridge.passState().collisionPages.add(QStringLiteral("Old Name"), 0);
    QCOMPARE(doc.runPass(), 0);
    QVERIFY(doc.bridge.passState().collisionPages.isEmpty());
    QCOMPARE(doc.bridge._buildCollisionWarning(), std::nullopt);
    QCOMPARE(rectsOf(doc.bridge.store().blackouts(0)).size(), 0);
}

// Counterpart to namesAmongFormWords_data: lines that look like names but must stay readable. Many
// rows have a near twin there in which a label or a neighbouring line tips the balance, so a rule
// loosened for one table should be tried against the other.
void NamePassTest::ordinaryLinesBlackOutNothing_data()
{
    QTest::addColumn<QString>("lines");
    QTest::newRow("form instruction") << "See Specific Instructions on page 3";
    QTest::newRow("form reference") << "See Form B below";
    QTest::newRow("office in capitals") << "MAYOR OF CHICAGO";
    QTest::newRow("city in a sentence") << "Offices in New York City";
    QTest::newRow("city in an address") << "New York, NY 10007";
    QTest::newRow("institution") << "Notre Dame";
    QTest::newRow("column headings") << "Minor Patient Date";
    QTest::newRow("column heading and instruction") << "Code See instructions";
    QTest::newRow("word before a label") << "Doe Enclosures:";
    QTest::newRow("word ending a line above a label") << "Signed: Doe|Enclosures:";
    QTest::newRow("OCR debris with a given name inside")
        << "ee Complate Pat Vand 4 ~~|~ Oop Max 2 wee \\|OPERATING Iver|Doe Jane Spouse";
    QTest::newRow("the next field's label after a name field") << "Last Name: First Name:";
    // The letters count as a label when they open the line, stand as a whole word and a
    // capitalised value follows. Here they stand mid-line, run on into "FNX", or precede a
    // lower-case word.
    QTest::newRow("a card label's letters in running text")
        << "the LN Hartwell filing was late|Notes FN Maple Street|FNX Hartwell|LN lower case";
    QTest::newRow("header words after the word name, no colon")
        << "Name        Title|Name        Signature|Name Phone|Name Title";
    // "Pablo" and "Manta" would pass for parts of a person's name, but the office or the city
    // before them marks the whole run as a place.
    QTest::newRow("a place after an office or a city") << "City of San Pablo de Manta|Mayor of San Pablo de Manta|"
                                                          "County of San Pablo de Manta";
    QTest::newRow("a heading in capitals running on after a given name") << "ILLINOIS IVER'S LICENSE";
    QTest::newRow("OCR debris on a card's patterned ground") << "Reted Gan|~ Se Reted ~|Bishitaea ae";
    QTest::newRow("capitalised form words") << "BULLETIN DE PAIE|Taux TVA|Lorem ipsum dolor sit amet|By:";
    // "Linda Park" is a person under a closing such as "Sincerely," in the other table. A house
    // number, "Address:", "Meet at" or a following "Drive" makes the same words a place.
    QTest::newRow("a given name before a place word where a place is meant")
        << "Central Park|Park Avenue|12 Linda Park|Address: Linda Park|Meet at Linda Park|Linda Park Drive";
    // The word below a label is normally taken as its value, so dates and other form words have to
    // be ruled out there.
    QTest::newRow("a card's date under its label is no name, nor a form's word under Name")
        << "DATE OF BIRTH|12 MAR 1984|SURNAME|12 MAR 1984|Name|Signature|Name / Nome|Signature";
    // Surname-first order needs support. The same "Smith Ian" is taken after "Name:", and "SMITH
    // IAN" in capitals before a date.
    QTest::newRow("surname first with a short given name, read with no confidence") << "Smith Ian|Reted Gan";
    QTest::newRow("titles of a city letter")
        << "Office of the Mayor|On behalf of the Honorable Mayor of the City|MAYOR OF CHICAGO|Dear Mayor:";
}

void NamePassTest::ordinaryLinesBlackOutNothing()
{
    QFETCH(QString, lines);
    NameDoc doc({lines});
    // Checks the returned count as well as the bars, so that neither can claim a redaction the
    // other does not show.
    QCOMPARE(doc.runPass(), 0);
    QCOMPARE(doc.covered(0), QString());
}

// The expected text is made of whole page words with their punctuation, as in "Ellison,", because
// a bar covers the word as it was read. Labels, titles and role words beside a name must not
// appear in it.
void NamePassTest::namesAmongFormWords_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("covered");
    QTest::newRow("given name and surname") << "Name: John Smith|See Specific Instructions on page 3" << "John Smith";
    QTest::newRow("letter") << "Dear Mary Ellison,|New York, NY 10007" << "Mary Ellison,";
    QTest::newRow("given name that is a word") << "Grace Lee|Minor Patient Date" << "Grace Lee";
    // "Will" stays readable because it is an ordinary word too; the surname is covered by itself.
    QTest::newRow("given name the sweep never takes") << "Will Turner|Code See instructions" << "Turner";
    QTest::newRow("given name that is a word, before a place") << "Patient: Hunter Collins|Notre Dame"
                                                             << "Hunter Collins";
    QTest::newRow("accented") << "Witness: José García|Doe Enclosures:" << "José García";
    QTest::newRow("hyphenated") << "Signed by Anne-Marie Dubois" << "Anne-Marie Dubois";
    QTest::newRow("hyphen part") << "Jean-Luc Picard, Notre Dame" << "Jean-Luc Picard,";
    QTest::newRow("recent given name") << "Guardian: Jayden Okafor" << "Jayden Okafor";
    QTest::newRow("role word before the name") << "Patient John Smith, SSN 123-45-6711" << "John Smith,";
    QTest::newRow("role words before the name") << "Loan Applicant Maria Lopez signed" << "Maria Lopez";
    QTest::newRow("a speaker's name before a colon") << "ROBERT CHEN: Good morning, everyone." << "ROBERT CHEN:";
    // The second line repeats the label without a colon. "Last Name of Spouse" has no value in it
    // and stays readable.
    QTest::newRow("lone word in a labelled name field, the label kept readable")
        << "Last Name: DOE|Last Name of Spouse" << "DOE";
    QTest::newRow("lone word after a field label without a colon")
        << "Given Names HAPPY|Other Given Names used" << "HAPPY";
    QTest::newRow("surname first alone in its field") << "Kowalski Robert|Employer Name" << "Kowalski Robert";
    // The value after each label is covered, but not the single letter "R" after the given name,
    // nor the licence number.
    QTest::newRow("a card's surname and given names fields")
        << "DL NO. H441-7221-3081|LN HARTWELL|FN EMILY R" << "HARTWELL EMILY";
    QTest::newRow("a card's label in mixed case") << "LN Hartwell|FN: Emily" << "Hartwell Emily";
    // OCR reads the red "LN" off a licence's guilloche as "tn»", "1N" or "|N".
    QTest::newRow("a card's surname label as OCR misreads it")
        << "DL NO. OK5820-1174-33|tn» OKONKWO|FN MARCUS J|1N HARTWELL|FN EMILY R" << "OKONKWO MARCUS HARTWELL EMILY";
    QTest::newRow("two columns of names on one line")
        << "Alejandro Rosalez        Carlos Salazar" << "Alejandro Rosalez Carlos Salazar";
    // The initial is covered along with the words around it, while "Jr" after the surname stays
    // readable.
    QTest::newRow("middle initial not counted") << "Rudolph W. Giuliani Jr" << "Rudolph W. Giuliani";
    QTest::newRow("salutation before a name and a colon") << "Dear Mary Jones:" << "Mary Jones:";
    QTest::newRow("address opener before a name and a colon") << "To Mary Jones:" << "Mary Jones:";
    QTest::newRow("attention line before a name and a colon") << "Attn Mary Jones:" << "Mary Jones:";
    QTest::newRow("lone surname after a title") << "Mayor Daley" << "Daley";
    QTest::newRow("lone surname after a title in a sentence") << "Senator Warren said no" << "Warren";
    QTest::newRow("lone surname after a title before a sentence")
        << "Mayor Daley met the council. Senator Warren said no." << "Daley Warren";
    // The wide blanks cut the line into three pieces of one word each. They are read together as
    // one person, although no piece is a name in itself.
    QTest::newRow("column gaps between one-word pieces: surname, given name, middle name")
        << "Consent to Treatment|Cage        Jamie        Harlow|Patient (Last, First, Middle)" << "Cage Jamie Harlow";
    // The heading above has the same wide blank, and its words stay readable while the two values
    // below are covered.
    QTest::newRow("column gap between one-word pieces: given name and surname on a W-2")
        << "e Employee's first name and initial        Last name|Anastasia        Hodges" << "Anastasia Hodges";
    // Two words in capitals are weak evidence for a name; the bracketed sex and the date after
    // them are what a record about a person shows.
    QTest::newRow("surname first in capitals before a sex and a date") << "KAUFMAN SCOTT [M] 08.09.2012"
                                                                       << "KAUFMAN SCOTT";
    QTest::newRow("a real name after an occupation") << "Producer Gherardo Napolitani" << "Gherardo Napolitani";
    QTest::newRow("a real name after an office and its city") << "Mayor of Chicago Richard Daley"
                                                             << "Richard Daley";
    // The closing line above makes this "Linda Park" a signer, and "Director" below is a title and
    // stays readable.
    QTest::newRow("the signer's name under the closing") << "Sincerely,|Linda Park|Director of Planning"
                                                        << "Linda Park";
    QTest::newRow("surname first with a short given name, after its label") << "Name: Smith Ian|Full name: Jones Amy"
                                                                            << "Smith Ian Jones Amy";
    QTest::newRow("surname first in capitals with a short given name") << "SMITH IAN 04.12.1980"
                                                                       << "SMITH IAN";
    QTest::newRow("a place word that is a surname, in a W-2's box and after a label")
        << "e Employee's first name and initial        Last name|Linda        Park|Name: Amy Hill"
        << "Linda Park Amy Hill";
    // The surname alone stays a surname, but not in a street's or a park's name.
    QTest::newRow("a place word that is a surname, across the page")
        << "Sincerely,|Linda Park|Ms. Park called. Park Avenue, Central Park" << "Linda Park Park";
    // The third line has a blank for the signature between the label and the name. The name is
    // found beyond it, and the title "CFO" stays.
    QTest::newRow("a signer after By:, the label readable")
        << "Prepared for Jane Smith|By: Linda Park|By: ________ Anna Hill, CFO" << "Jane Smith Linda Park Anna Hill,";
    QTest::newRow("a given name that is a stop word, before its surname") << "Signed by Marc Benioff"
                                                                          << "Marc Benioff";
    // Each label stands on a line of its own, in English, French or Italian, and the value is the
    // line below it. The labels themselves must not be covered.
    QTest::newRow("card labels on their own lines above the values")
        << "SURNAME|HANSSON|GIVEN NAMES|IAN|NOM|DURAND|Prénom(s)|NATHALIE|1. Nom / Surname|MOREAU|NOME / NAME|GIULIA"
        << "HANSSON IAN DURAND NATHALIE MOREAU GIULIA";
    // The labels are damaged in reading: a quote mark in front, "Sumamel" for "Surname /", and an
    // exclamation mark for a slash. "UTOPIAN" shows that the value under another label is left
    // alone.
    QTest::newRow("a passport's labels as OCR reads their slashes")
        << "‘Sumamel Nom|ERIKSSON|Given names! Prénoms|ANNA MARIA|Nationality! Nationalité|UTOPIAN"
        << "ERIKSSON ANNA MARIA";
    // With no label to go by, a line holding just a given name followed by a line with one word in
    // capitals is read as one name. "CLASS C" after it is not drawn in.
    QTest::newRow("given name and surname in capitals on separate lines")
        << "DRIVER LICENSE|IAN|HANSSON|CLASS C" << "IAN HANSSON";
    QTest::newRow("given name and surname in capitals on separate lines, French card")
        << "CARTE NATIONALE D'IDENTITE|NATHALIE|DURAND|Sexe: F" << "NATHALIE DURAND";
    // The labels, "Mayor" and "Honorable" stay readable on every line, not only where the name is.
    QTest::newRow("contact list")
        << "Robert Chen Phone: 555-0100|Beverly O'Neill|Mayor, City of Long Beach|Richard M. Daley Email: rd@example.org|"
           "Mayor, City of Chicago|The Honorable Mayor will reply. Phone: 555-0199"
        << "Robert Chen Beverly O'Neill Richard M. Daley";
}

void NamePassTest::namesAmongFormWords()
{
    QFETCH(QString, lines);
    QFETCH(QString, covered);
    NameDoc doc({lines});
    doc.runPass();
    QCOMPARE(doc.covered(0), covered);
}

void NamePassTest::shortInputs()
{
    // Three page texts, lines for two pages, words for one, a word naming a line that is not there.
    ScriptedModelBridge bridge;
    OcrPageBuilder first = namePage("Suspect: Mark Drummond|Sergeant Mark Drummond|Subject: Mary Smith");
    first.words[0].lineIndex = 99;
    // Texts, words and lines are lists of three, one and two pages, so code that uses the length
    // of one list to index another would fail here.
    bridge.setPages(test::pagesOf({"Mary Smith", "Mary Smith", "Mary Smith"}, {first.words},
                                  {first.lines, namePage("Suspect: Mark Drummond").lines}));
    bridge.ready = true;
    bridge.script = {answer({"Mary Smith"}), answer({"Mary Smith"}), answer({"Mary Smith"})};
    // Mary Smith, and the collision name twice on page 1.
    QCOMPARE(test::await(bridge._executeGemmaNameRedaction({})), 6);
    // The model is asked by page text, so the two pages without words count as well.
    QCOMPARE(bridge.asked.size(), 3);
    // The collision's second page has lines but no words: nothing is placed there.
    QCOMPARE(bridge.passState().collisionPages.pages("Mark Drummond"), (QList<int>{0, 1}));
    QCOMPARE(rectsOf(bridge.store().blackouts(1)).size(), 0);
}

void NamePassTest::resetWhileTheModelAnswers()
{
    NameDoc doc({"Report filed by Mary Smith"});
    doc.bridge.ready = true;
    // The step holds back its answer until the bridge's release is opened, which leaves time to
    // change the document meanwhile.
    doc.bridge.script = {ModelStep{ModelStep::hang, {"Mary Smith"}}};
    intent_test::Started run =
        intent_test::start(doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, entity_type::name, entity_type::name)));
    // Turns the event loop until the model has been asked. The limit of 50 rounds makes a stuck
    // pass fail at the next check instead of hanging the test.
    for (int i = 0; i < 50 && doc.bridge.asked.isEmpty(); ++i)
        QCoreApplication::processEvents();
    QCOMPARE(doc.bridge.asked.size(), 1);

    // The order matters: the old document is reset and the new one loaded before the answer is let
    // go. The new page holds the same name, so a pass that carried on with its late answer would
    // leave a bar on it.
    doc.bridge.resetForNewDocument();
    doc.load({namePage("Mary Smith signed here")});
    doc.bridge.release->open();
    for (int i = 0; i < 50 && !run.result->has_value(); ++i)
        QCoreApplication::processEvents();
    QVERIFY(run.result->has_value());
    QCOMPARE((*run.result)->message, QStringLiteral("The command was stopped because the document was closed."));
    // Looks at the new document's page, which the stopped command must not have touched.
    QCOMPARE(doc.bridge.store().redactions(0).size(), 0);
}

// Pending pages have no view, so the painted bars can be compared only in the two rows with
// mounted pages.
void NamePassTest::incidentReport_data()
{
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<bool>("mounted");
    QTest::newRow("patterns only, pages pending") << false << false;
    QTest::newRow("patterns only, pages mounted") << false << true;
    QTest::newRow("with the model, pages mounted") << true << true;
}

void NamePassTest::incidentReport()
{
    QFETCH(bool, withModel);
    QFETCH(bool, mounted);
    NameDoc doc(incidentPages(), mounted);
    doc.bridge.ready = withModel;
    if (withModel)
        doc.bridge.script = incidentModel();

    const int placed = doc.runPass();
    for (int p = 0; p < 3; ++p) {
        // One list serves all three rows: on this report the patterns alone reach the same result
        // as the patterns with the model.
        QCOMPARE(doc.covered(p), incidentCovered().at(p));
        if (mounted) {
            const QList<PageRect> exported = rectsOf(doc.bridge.store().blackouts(p));
            // What the user sees on the page and what goes into the export must be the same set of
            // rectangles, or a word could look black and still be readable in the saved file.
            QCOMPARE(doc.painted(p), QSet<PageRect>(exported.cbegin(), exported.cend()));
        }
    }
    QCOMPARE(placed, 12);
    QCOMPARE(doc.bridge.passState().collisionPages.names(), QStringList{"Mark Drummond"});
    QCOMPARE(doc.bridge._buildCollisionWarning(), incidentWarning());
    QCOMPARE(doc.bridge.asked.size(), withModel ? 3 : 0);

    // A second run finds nothing new; the resolution then covers the name wherever no title
    // or badge stands on its row: the roster on page 2.
    QCOMPARE(doc.runPass(), 0);
    // Resolving adds the roster row on page 2, where no title stands beside the name. The two
    // words of that row make the 2 in the message; page 1 stays readable because of "Sergeant".
    const IntentResult resolved = test::await(doc.bridge._resolveCollision(QStringLiteral("Mark Drummond")));
    QCOMPARE(resolved.message, QStringLiteral("Redacted 2 occurrences of \"Mark Drummond\" as a civilian/suspect.\n"
                                              "Officer roster appearances are still visible."));
    QCOMPARE(doc.covered(1), QStringLiteral("Mark Drummond Peter Kowalczyk. Kowalczyk"));
}

void NamePassTest::incidentReportInSlices_data()
{
    // Shares the rows with incidentReport, so that the run in slices is held to the same three
    // set-ups.
    incidentReport_data();
}

// The same report with the pass yielding between every two pieces of its work: the same black-outs,
// and the same collision.
void NamePassTest::incidentReportInSlices()
{
    QFETCH(bool, withModel);
    QFETCH(bool, mounted);
    NameDoc doc(incidentPages(), mounted);
    doc.bridge.ready = withModel;
    if (withModel)
        doc.bridge.script = incidentModel();
    // Replaces the real waiting: each delay the pass asks for is held until the test releases it.
    intent_test::HeldDelay held;
    doc.bridge.setDelay(&held);
    // With a slice of no time at all, the pass finds its slice used up at each check and yields
    // there.
    doc.bridge.setNamePassSlice(std::chrono::milliseconds(0));

    intent_test::Started run = intent_test::start(
        doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, entity_type::name, entity_type::name)));
    int yields = 0;
    // Lets the pass run from one pause to the next. The loop ends when no delay is waiting, so the
    // result has to be there directly afterwards.
    while (held.releaseOne())
        ++yields;
    QVERIFY(run.result->has_value());
    // 12 bars, 7 mentions of people.
    QVERIFY2((*run.result)->message.startsWith(QStringLiteral("Redacted 7 ")), qPrintable((*run.result)->message));
    // Without slices the pass waits six times at the most on three pages.
    QVERIFY2(yields > 30, qPrintable(QString::number(yields)));
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(doc.covered(p), incidentCovered().at(p));
        if (mounted) {
            const QList<PageRect> exported = rectsOf(doc.bridge.store().blackouts(p));
            QCOMPARE(doc.painted(p), QSet<PageRect>(exported.cbegin(), exported.cend()));
        }
    }
    QCOMPARE(doc.bridge.passState().collisionPages.names(), QStringList{"Mark Drummond"});
    QCOMPARE(doc.bridge._buildCollisionWarning(), incidentWarning());
}

// Paints the report, lets Tesseract read it and runs the pass on what comes back. Misread words
// and real word boxes come into play here, so the checks go by word text instead of exact bars.
void NamePassTest::incidentReportReadByTesseract()
{
    TesseractOcrEngine engine;
    // Fails instead of skipping, so a machine without the language data cannot pass the test by
    // doing nothing.
    if (!engine.init({QStringLiteral("eng")}))
        QFAIL("the English Tesseract data is not installed");
    QList<OcrResult> pages;
    for (const QString &spec : incidentPages())
        pages.append(VisionOcrChannel::parseReply(buildOcrReply(engine.recognise(paintPage(spec.split(u'|'))))));

    ScriptedModelBridge bridge;
    QStringList texts;
    QList<QList<OcrElement>> words;
    QList<QList<OcrElement>> lines;
    for (const OcrResult &page : std::as_const(pages)) {
        texts.append(page.fullText);
        words.append(page.words);
        lines.append(page.lines);
    }
    bridge.setPages(test::pagesOf(texts, words, lines));
    // The exact number depends on how the text was read, so it is only checked that something was
    // placed.
    QVERIFY(test::await(bridge._executeGemmaNameRedaction({})) > 0);
    QCOMPARE(bridge._buildCollisionWarning(), incidentWarning());

    // By word text: what each page must black out and what must stay readable.
    const QList<QStringList> mustCover{{"peter", "kowalczyk", "linda", "fairbanks"},
                                       {"peter", "kowalczyk"},
                                       {"mark", "drummond", "kowalczyk"}};
    // Page 3 leaves out "mark" and "drummond", which are covered there because the name follows
    // "Suspect:".
    const QList<QStringList> mustShow{{"mark", "drummond", "rachel", "imbery", "holdings", "llc"},
                                      {"mark", "drummond", "rachel", "imbery", "ann", "whitlock", "tom", "brandt"},
                                      {"rachel", "imbery"}};
    for (int p = 0; p < 3; ++p) {
        const QList<PageRect> exported = rectsOf(bridge.store().blackouts(p));
        const QSet<PageRect> covered(exported.cbegin(), exported.cend());
        // Collects the expected words that were really met. Without the comparison after the loop,
        // a word that OCR had misread would skip both branches and the page would pass unchecked.
        QSet<QString> seen;
        for (const OcrElement &word : pages[p].words) {
            const QString c = _cleanOcrWord(word.text);
            // A word may have no line, so the index is tested before it is used. The row with
            // "Holdings" is a special case: its "Kowalczyk" is on the cover list but belongs to
            // the business and has to stay readable.
            const bool businessRow = word.lineIndex && pages[p].lines.at(*word.lineIndex).text.contains(QStringLiteral("Holdings"));
            const QString where = QStringLiteral("page %1, word %2").arg(p + 1).arg(c);
            if (mustCover[p].contains(c) && !businessRow) {
                seen.insert(c);
                QVERIFY2(covered.contains(word.rect), qPrintable(where + QStringLiteral(" is readable")));
            } else if (mustShow[p].contains(c) || businessRow) {
                QVERIFY2(!covered.contains(word.rect), qPrintable(where + QStringLiteral(" is blacked out")));
            }
        }
        QCOMPARE(seen, QSet<QString>(mustCover[p].cbegin(), mustCover[p].cend()));
    }
}

void NamePassTest::formReadByTesseract()
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")}))
        QFAIL("the English Tesseract data is not installed");
    // 24 blanks make a gap wide enough in print to be read as the space between two columns.
    const QString gap(24, u' ');
    // Rows from the tables above, set as one page, to show that they also hold with real OCR
    // output. The last two lines are there to stay readable.
    const QStringList lines{"To Mary Jones:",
                            "Mayor Daley met the council. Senator Warren said no.",
                            "Last Name: DOE",
                            "Given Names HAPPY",
                            "Alejandro Rosalez" + gap + "Carlos Salazar",
                            "Signed by Rudolph W. Giuliani Jr",
                            "OPERATING Iver",
                            "Radiology Chest X-Ray"};
    const OcrResult page = VisionOcrChannel::parseReply(buildOcrReply(engine.recognise(paintPage(lines))));
    ScriptedModelBridge bridge;
    bridge.setPages(test::pagesOf({page.fullText}, {page.words}, {page.lines}));
    QVERIFY(test::await(bridge._executeGemmaNameRedaction({})) > 0);

    const QSet<QString> mustCover{"mary", "jones", "daley", "warren", "doe", "happy", "alejandro", "rosalez",
                                  "carlos", "salazar", "rudolph", "giuliani"};
    // Titles, labels and the words of the last two lines. "last", "name", "given" and "names"
    // stand directly beside covered values.
    const QSet<QString> mustShow{"to", "mayor", "senator", "last", "name", "given", "names", "operating", "iver",
                                 "radiology", "chest", "x-ray", "signed"};
    verifyWordsBlack(page.words, rectsOf(bridge.store().blackouts(0)), mustCover, mustShow, _cleanOcrWord);
}

// The commands run one after another on the same document, and each step relies on what the one
// before has left black.
void NamePassTest::commandsReachThePass()
{
    NameDoc doc(incidentPages(), true);
    const IntentResult names =
        test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, entity_type::name, entity_type::name)));
    // The message counts 7 mentions of people, not the 12 bars that cover their words.
    QVERIFY2(names.message.startsWith(QStringLiteral("Redacted 7 items (Name):")), qPrintable(names.message));
    QVERIFY(names.message.endsWith(QStringLiteral("\n\n") + incidentWarning()));

    // The name the warning proposes, typed as a plain redaction, is resolved, not searched.
    const IntentResult typed = test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, "Mark Drummond")));
    QVERIFY2(typed.message.startsWith(QStringLiteral("Redacted 2 occurrences of \"Mark Drummond\"")), qPrintable(typed.message));
    // Asks for the resolver by its type this time. The roster row is black already, so nothing is
    // left to add.
    const IntentResult again = test::await(doc.bridge.executeIntent(
        RedactionIntent(RedactionAction::redact, "Mark Drummond", entity_type::collisionResolve)));
    QCOMPARE(again.message, QStringLiteral("No additional civilian occurrences of \"Mark Drummond\" found to redact."));

    // Step 1 of Redact all PII runs the pass and relays its texts.
    QStringList progress;
    // Progress comes with a step number. Step 1 is the name pass, and the other steps' texts are
    // left out of the list.
    const IntentResult all = test::await(doc.bridge.executeIntent(
        RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll),
        [&progress](int step, int, const QString &text) {
            if (step == 1)
                progress.append(text);
        }));
    // The names were black already: not counted again, and counted as people, not words (the
    // 12 bars cover 7 mentions of names).
    QVERIFY2(all.message.startsWith(QStringLiteral("Nothing new to redact: the 7 items found were already blacked out.")),
             qPrintable(all.message));
    // The pass's own text "Matching names across pages" arrives behind a prefix and with a small
    // first letter.
    QVERIFY(progress.contains(QStringLiteral("Detecting PII \u2014 matching names across pages")));
}

void NamePassTest::summaryCountsPeople()
{
    // Three people in seven name words, two phone numbers in three words; the labels are no
    // name words.
    NameDoc doc({"Robert Chen Phone: (312) 555-0100|Beverly O'Neill, Long Beach 312-555-0199|Richard M. Daley, Chicago"},
                true);
    const IntentResult all = test::await(
        doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll)));
    QCOMPARE(doc.covered(0),
             QStringLiteral("Robert Chen (312) 555-0100 Beverly O'Neill, 312-555-0199 Richard M. Daley,"));
    // Counts people, not words: ten words are black on this page, seven for names and three for
    // numbers, but the summary says 3 and 2.
    QVERIFY2(all.message.contains(QStringLiteral("\u2022 Name: 3")), qPrintable(all.message));
    QVERIFY2(all.message.contains(QStringLiteral("\u2022 Phone: 2")), qPrintable(all.message));
}

namespace {

// Collects the detection component's lines, debug included, while it lives. A filter rather
// than filter rules: QT_LOGGING_RULES from the environment outranks those.
class DetectionLog {
public:
    // Both hooks are global to the process and the collected lines are static, so only one such
    // object may live at a time. The list is emptied here because it outlasts the object.
    DetectionLog()
    {
        s_lines.clear();
        s_previousFilter = QLoggingCategory::installFilter(&DetectionLog::filter);
        m_previousHandler = qInstallMessageHandler(&DetectionLog::handler);
    }
    ~DetectionLog()
    {
        // Puts the hooks back in the reverse order of the constructor.
        qInstallMessageHandler(m_previousHandler);
        QLoggingCategory::installFilter(s_previousFilter);
        s_previousFilter = nullptr;
    }
    const QStringList &lines() const { return s_lines; }

private:
    // Qt takes plain function pointers for both hooks, which is why these functions and the state
    // they use are static.
    static void filter(QLoggingCategory *category)
    {
        // The earlier filter goes first, so that it keeps its say over other categories and the
        // debug switch below has the last word on this one.
        if (s_previousFilter)
            s_previousFilter(category);
        if (qstrcmp(category->categoryName(), "quendral.detection") == 0)
            category->setEnabled(QtDebugMsg, true);
    }
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category can be null, so it is tested before the comparison. Messages of other
        // categories are dropped while the object lives.
        if (context.category && qstrcmp(context.category, "quendral.detection") == 0)
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

void NamePassTest::logsCarryNoNames()
{
    QStringList lines;
    {
        // The inner block ends the log before the checks, so that the usual message handler is
        // back when they run. The lines are copied out before that.
        DetectionLog log;
        NameDoc doc(incidentPages());
        doc.bridge.ready = true;
        doc.bridge.script = incidentModel();
        doc.runPass();
        lines = log.lines();
    }
    // The joined paragraph also gives "Ann Whitlock Tom Brandt" as one name.
    QVERIFY(lines.contains(QStringLiteral("Officer exemption (pre-scan): 5 names, 8 words")));
    // These checks also prove that the log was caught at all; with an empty list the loop below
    // would pass without testing anything.
    QVERIFY(lines.contains(QStringLiteral("Phase 4 collision redaction: targeted 1 collision name(s) on civilian pages only.")));
    QVERIFY(lines.contains(QStringLiteral("Gemma NER page 1: rejected 1 implausible name(s)")));
    for (const QString &line : std::as_const(lines)) {
        // Compares without regard to case and anywhere in the line, because the pass works with
        // lower-cased words that could end up in a message as well.
        for (const char *word : {"Drummond", "Kowalczyk", "Imbery", "Fairbanks", "Whitlock", "Brandt", "Peter"})
            QVERIFY2(!line.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(line));
    }
}

// The model's answer is a proposal that has to fit the page. Short words and debris are dropped
// when the text does not bear them out, while "IAN HANSSON" is found without the model naming it.
void NamePassTest::modelNamesWeighedOnThePage_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("model");
    QTest::addColumn<QString>("covered");
    // "GAN" and "Se" are both on the page, but on different lines and in the other order, so the
    // proposed pair is not a name there.
    QTest::newRow("a card's patterned ground: short words apart are no name")
        << "IDENTITY CARD|~ Se Reted ~|GAN|IAN HANSSON" << QStringList{"GAN Se"} << "IAN HANSSON";
    QTest::newRow("a signature block's words after its By:")
        << "By: Authorized Signatory|BY: DULY AUTHORIZED|AUTHORIZED DEALER" << QStringList{"Authorized Signatory", "Duly Authorized"}
        << "";
    // "Ana Lim" stands as a whole on the first line, which confirms it. After that "Ana" alone on
    // the second line is covered too.
    QTest::newRow("a name of short words standing whole") << "Employee: Ana Lim|Ana signed" << QStringList{"Ana Lim"}
                                                          << "Ana Lim Ana";
    QTest::newRow("OCR debris on a card's patterned ground, proposed by the model")
        << "IDENTITY CARD|GAN|~ Se Reted ~|Bishitaea ae|IAN HANSSON" << QStringList{"GAN", "Se", "Reted", "Bishitaea ae"}
        << "IAN HANSSON";
    // The model writes "Tan Wei" and the page has "TAN    WEI". Case and the width of the blank
    // must not keep the two apart, although the words are as short as the debris above.
    QTest::newRow("a short name in capitals across a wide blank") << "Holder:   TAN    WEI|Issued 2020"
                                                                  << QStringList{"Tan Wei"} << "TAN WEI";
}

void NamePassTest::modelNamesWeighedOnThePage()
{
    QFETCH(QString, lines);
    QFETCH(QStringList, model);
    QFETCH(QString, covered);
    NameDoc doc({lines});
    doc.bridge.ready = true;
    doc.bridge.script = {answer(model)};
    doc.runPass();
    QCOMPARE(doc.covered(0), covered);
}
