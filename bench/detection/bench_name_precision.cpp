// How precisely the person-name pass without the model blacks out names: a generated set of
// 36 pages (tax and consent forms, city and firm letters, medical and court papers) in which
// every person's name is known, run once through the pass, pages pending (no canvas).
//   build/bench/detection/bench_name_precision
// Counters, all counts: "mentions" of a person on the pages and "mentions_found" (at least one
// word of the mention blacked out), "name_words" and "name_words_covered", "bars_on_names",
// and "bars_on_other", black-outs of words that belong to no person (form vocabulary, places,
// institutions). Goal: bars_on_other at most 5 % of all the pass's black-outs
// ("other_share_pct"), and no fewer mentions found than the table found before.
#include "../../tests/detection/ocr_page_builder.h"
#include "../../tests/support/test_pages.h"
#include "detection/copilot_bridge.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace quendral;

namespace {

// One made-up person. full() joins the two parts with a single space, and addLine() writes that as
// one piece, so a full name counts as one mention of two parts.
struct Person {
    QString first;
    QString last;
    QString full() const { return first + u' ' + last; }
};

// Forty people for 36 pages, so no one is the main person of two pages. Some first names, such as
// Will, Grace and Hunter, are also ordinary words, which makes them harder to tell from form text.
// The list is built once and lives to the end of the program, so buildDocument() can hold
// references into it.
const QList<Person> &people()
{
    static const QList<Person> list{
        {"John", "Smith"}, {"Mary", "Ellison"}, {"Grace", "Lee"}, {"Will", "Turner"},
        {"Hunter", "Collins"}, {"José", "García"}, {"Anne-Marie", "Dubois"}, {"Robert", "Kowalski"},
        {"Linda", "Nguyen"}, {"James", "Okafor"}, {"Patricia", "Hernandez"}, {"Michael", "Brennan"},
        {"Jennifer", "Walsh"}, {"David", "Rosenberg"}, {"Elizabeth", "Carter"}, {"William", "Foster"},
        {"Barbara", "Lindqvist"}, {"Richard", "Patel"}, {"Susan", "Moreno"}, {"Joseph", "Whitaker"},
        {"Jessica", "Alvarez"}, {"Thomas", "Bergstrom"}, {"Sarah", "Mitchell"}, {"Charles", "Donovan"},
        {"Karen", "Yamamoto"}, {"Daniel", "Ferreira"}, {"Nancy", "Castellano"}, {"Matthew", "Abernathy"},
        {"Lisa", "Oyelaran"}, {"Anthony", "Russo"}, {"Emily", "Hartwell"}, {"Kevin", "O'Brien"},
        {"Michelle", "Sandoval"}, {"Brian", "Kaminski"}, {"Dorothy", "Fitzgerald"}, {"Priya", "Raman"},
        {"Kwame", "Mensah"}, {"Sofia", "Rossi"}, {"Heather", "Quinlan"}, {"Frank", "Delgado"},
    };
    return list;
}

// A line is made of pieces; "{P}" stands for the page's person in full, "{F}" for the first
// name, "{L}" for the surname, "{Q}" for a second person in full.
const QList<QStringList> &templates()
{
    // Each inner list is one kind of page, its lines from top to bottom. Only text that comes from
    // a placeholder counts as a name; all literal text counts as belonging to no person, so a real
    // name typed straight into a line would be scored as a wrong black-out. "{F} {L}" makes two
    // mentions where "{P}" makes one. The six kinds hold 1, 4, 3, 6, 3 and 3 mentions, 20
    // together, and with six pages of each kind the document has 120.
    static const QList<QStringList> list{
        // Tax form
        {"Form W-9 Request for Taxpayer Identification Number and Certification",
         "Go to the website for instructions and the latest information.",
         "1 Name (as shown on your income tax return). Name is required on this line.", "{P}",
         "2 Business name/disregarded entity name, if different from above",
         "3 Check appropriate box for federal tax classification of the person whose name is entered on line 1.",
         "See Specific Instructions on page 3.", "Exempt payee code (if any)",
         "Exemption from FATCA reporting code (if any)", "Code See instructions", "See Form B below",
         "5 Address (number, street, and apt. or suite no.) See instructions.", "City, state, and ZIP code",
         "New York, NY 10007", "Part I Taxpayer Identification Number (TIN)",
         "Enter your TIN in the appropriate box. See How To Get a TIN, later.", "Part II Certification",
         "Under penalties of perjury, I certify that:", "Sign Here Signature of U.S. person Date",
         "General Instructions", "Section references are to the Internal Revenue Code unless otherwise noted.",
         "Future Developments For the latest information about developments related to Form W-9",
         "Purpose of Form An individual or entity (Form W-9 requester) who is required to file",
         "Exempt Payee Code Generally, individuals are not exempt from backup withholding.",
         "Penalties Failure To Furnish TIN", "Civil Penalty for False Information With Respect to Withholding"},
        // City letter
        {"City of Chicago", "Office of the Mayor", "121 North LaSalle Street, Chicago, Illinois 60602",
         "March 4, 2024", "{P}", "1400 West Adams Street", "Chicago, IL 60607", "Dear {F} {L}:",
         "On behalf of the Honorable Mayor of the City, thank you for your letter.",
         "The City Council will review the Community Development Block Grant application.",
         "Please contact the Department of Planning and Development at City Hall.",
         "New York City Hall and the Chicago City Council share the program guidelines.",
         "MAYOR OF CHICAGO", "Sincerely,", "{Q}", "Director of Community Relations", "Enclosures:",
         "Program Guidelines", "cc: Office of Budget and Management"},
        // Consent form
        {"Informed Consent for Treatment", "Notre Dame Medical Center", "Patient Name: {P}",
         "Minor Patient Date of Birth", "Parent or Guardian: {Q}",
         "I consent to the examination and treatment of the minor patient named above.",
         "Patient(s) Information", "Primary Care Physician", "Insurance Carrier Policy Number",
         "Emergency Contact Relationship Phone", "I understand that {F} may withdraw consent at any time.",
         "Signature of Patient or Legal Representative Date", "Witness Signature Date",
         "Release of Medical Records", "Authorization for Use and Disclosure of Health Information",
         "Diagnosis Code Procedure Code Date of Service", "Discharge Summary Follow Up Care",
         "Mayo Clinic Rochester Minnesota", "Johns Hopkins Hospital Baltimore Maryland"},
        // Law firm letter
        {"Hartley Bishop & Crane LLP", "Attorneys at Law", "500 Fifth Avenue, Suite 1200", "New York, NY 10110",
         "Re: Estate of {P}", "Dear {F} {L},", "Enclosed please find the Last Will and Testament for your review.",
         "Please Sign Here and return the Power of Attorney in the envelope provided.",
         "Mr. {L} asked us to prepare a Grant Deed and a Bill of Sale.", "Very truly yours,", "{Q}",
         "Senior Partner", "Enclosures:", "Doe Enclosures:", "Notice of Motion and Motion to Compel",
         "Superior Court of the State of California", "County of Los Angeles", "Case Number Hearing Date",
         "Plaintiff: {P}", "Defendant: Rivera Holdings LLC", "Proof of Service by Mail"},
        // Medical bill
        {"Saint Mary Regional Hospital", "Patient Statement", "Statement Date Account Number",
         "Bill To: {P}", "Guarantor Name: {Q}", "Date of Service Description Charges",
         "Office Visit New Patient Level 3", "Laboratory Services Blood Panel", "Radiology Chest X-Ray",
         "Insurance Payment Adjustment", "Amount Due Upon Receipt", "Please Pay This Amount",
         "Job Title Employer Name", "Major Medical Coverage", "Questions? Call Patient Financial Services",
         "Make checks payable to Saint Mary Regional Hospital", "Thank you, {F}, for choosing our hospital."},
        // Employment form
        {"Employment Eligibility Verification", "Department of Homeland Security", "Section 1. Employee Information",
         "Last Name (Family Name) First Name (Given Name) Middle Initial", "{L} {F}",
         "Other Last Names Used (if any)", "Address (Street Number and Name) Apt. Number City or Town State ZIP Code",
         "Date of Birth U.S. Social Security Number Employee's E-mail Address",
         "I am aware that federal law provides for imprisonment and/or fines for false statements.",
         "Check one of the following boxes:", "A citizen of the United States", "A lawful permanent resident",
         "Signature of Employee Today's Date", "Preparer and/or Translator Certification",
         "Section 2. Employer or Authorized Representative Review and Verification",
         "List A Documents that Establish Both Identity and Employment Authorization",
         "Employer Name: {Q}", "Title of Employer or Authorized Representative", "See Instructions for details."},
    };
    return list;
}

// A generated page together with the right answers for it. The indexes in nameWords and
// mentionWords point into ocr.words, so they hold only as long as words are appended and never
// removed or reordered.
struct Built {
    OcrPageBuilder ocr;
    QString text;
    QSet<int> nameWords;   // indexes of the words that belong to a person
    // Rises together with mentionWords, so it equals that list's length.
    int mentions = 0;
    QList<QList<int>> mentionWords; // the word indexes of each mention
};

// Writes one line, marking the words that a placeholder put there.
void addLine(Built &page, const QString &pattern, const Person &person, const Person &other, double y)
{
    // pieces and isName run in parallel: each piece of the line has a flag telling whether a
    // placeholder produced it. "Dear {F} {L}:" for John Smith becomes "Dear ", "John", " ",
    // "Smith", ":" with the flags false, true, false, true, false.
    QStringList pieces;
    QList<bool> isName;
    static const QRegularExpression slot(QStringLiteral("\\{([PFLQ])\\}"));
    qsizetype at = 0;
    auto it = slot.globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Literal text between the last placeholder and this one. The test skips an empty piece
        // when a placeholder opens the line or directly follows another.
        if (m.capturedStart() > at) {
            pieces.append(pattern.mid(at, m.capturedStart() - at));
            isName.append(false);
        }
        const QChar kind = m.captured(1).at(0);
        // The expression lets through only P, F, L and Q, so the last branch is Q, the second
        // person.
        pieces.append(kind == u'P' ? person.full() : kind == u'F' ? person.first : kind == u'L' ? person.last : other.full());
        isName.append(true);
        at = m.capturedEnd();
    }
    // The literal text after the last placeholder, or the whole line when it has none.
    if (at < pattern.size()) {
        pieces.append(pattern.mid(at));
        isName.append(false);
    }

    const QString text = pieces.join(QString());
    // Has to be taken before the line is added: the words from this index on are the ones this
    // line brings.
    const qsizetype firstWord = page.ocr.words.size();
    page.ocr.line(text, y);
    page.text += (page.text.isEmpty() ? QString() : QStringLiteral("\n")) + text;

    // Which words fall inside a name piece, by their character spans.
    qsizetype start = 0;
    // start and end are character offsets in this line's text, found by adding up the piece
    // lengths. In "Dear John Smith:" the piece "John" covers 5 to 9 and "Smith" 10 to 15, ends not
    // included. The comparison needs the words' charStart and charEnd to count from the start of
    // the same line.
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const qsizetype end = start + pieces.at(p).size();
        if (isName.at(p)) {
            QList<int> mention;
            for (qsizetype w = firstWord; w < page.ocr.words.size(); ++w) {
                const OcrElement &word = page.ocr.words.at(w);
                // An overlap is enough, so a word with punctuation attached still belongs to the
                // name: "Smith:" from 10 to 16 overlaps the piece from 10 to 15. A word that
                // merely touches the piece's edge does not.
                if (*word.charStart < end && *word.charEnd > start)
                    mention.append(int(w));
            }
            for (int w : mention)
                page.nameWords.insert(w);
            // Added even if no word overlapped the piece; such a mention is counted but can never
            // be found.
            page.mentionWords.append(mention);
            ++page.mentions;
        }
        start = end;
    }
}

// Builds the same 36 pages on every run, so the counts of two builds can be compared directly.
QList<Built> buildDocument()
{
    QList<Built> pages;
    // The fixed seed drives the line spacing only; names and templates follow from the page index.
    QRandomGenerator rng(20261216);
    const QList<Person> &all = people();
    for (int p = 0; p < 36; ++p) {
        const QStringList &lines = templates().at(p % templates().size());
        const Person &person = all.at(p % all.size());
        // Never the page's main person: the two indexes would be equal only if 6p + 3 were a
        // multiple of 40, and it is odd. Index 8, for example, takes person 8 and, from 59 % 40,
        // person 19. Some pairings are hard on purpose or by luck: index 34 puts a Mary on the
        // page of "Saint Mary Regional Hospital", where the hospital's Mary still counts as no
        // name.
        const Person &other = all.at((p * 7 + 3) % all.size());
        Built page;
        double y = 60;
        for (const QString &line : lines) {
            addLine(page, line, person, other, y);
            // Lines lie 30 to 33 units apart, so the spacing is slightly uneven, as on a scan.
            y += 30 + double(rng.bounded(4));
        }
        pages.append(std::move(page));
    }
    return pages;
}

void BM_NamePrecision(benchmark::State &state)
{
    // Built outside the timed loop. The three lists below are filled in page order, so one index
    // means the same page in all of them and in the store.
    const QList<Built> pages = buildDocument();
    QStringList texts;
    QList<QList<OcrElement>> words;
    QList<QList<OcrElement>> lines;
    for (const Built &page : pages) {
        texts.append(page.text);
        words.append(page.ocr.words);
        lines.append(page.ocr.lines);
    }

    double mentions = 0, found = 0, nameWords = 0, covered = 0, onNames = 0, onOther = 0;
    for (auto _ : state) {
        // A new bridge for each iteration, so no black-outs are left from an earlier one.
        auto bridge = std::make_unique<CopilotBridge>(nullptr);
        bridge->setPages(quendral::test::pagesOf(texts, words, lines));
        // Blocks until the pass has ended, running the event loop meanwhile; the store is read
        // only after that.
        QCoro::waitFor(bridge->_executeGemmaNameRedaction({}));

        // Starts over in each iteration, so the counters report one run and not a sum over runs.
        mentions = found = nameWords = covered = onNames = onOther = 0;
        for (int p = 0; p < pages.size(); ++p) {
            // A word counts as black only if a black-out has exactly its rectangle. A box that
            // spans several words or is padded would match none of them, so a change in how the
            // pass places its boxes has to be followed here.
            QSet<PageRect> black;
            for (const Redaction &box : bridge->store().blackouts(p))
                black.insert(box.rect);
            const Built &page = pages.at(p);
            for (int w = 0; w < page.ocr.words.size(); ++w) {
                const bool isBlack = black.contains(page.ocr.words.at(w).rect);
                if (page.nameWords.contains(w)) {
                    ++nameWords;
                    covered += isBlack ? 1 : 0;
                    // Counts the same words as covered, so bars_on_names and name_words_covered
                    // are equal. Both bar counters count blackened words, not boxes in the store.
                    onNames += isBlack ? 1 : 0;
                } else {
                    onOther += isBlack ? 1 : 0;
                }
            }
            for (const QList<int> &mention : page.mentionWords) {
                ++mentions;
                // One black word is enough: with only "Smith" of "John Smith" covered, the mention
                // is found, while name_words rises by 2 and name_words_covered by 1.
                found += std::any_of(mention.cbegin(), mention.cend(),
                                     [&](int w) { return black.contains(page.ocr.words.at(w).rect); })
                             ? 1
                             : 0;
            }
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["mentions"] = mentions;
    state.counters["mentions_found"] = found;
    state.counters["name_words"] = nameWords;
    state.counters["name_words_covered"] = covered;
    state.counters["bars_on_names"] = onNames;
    state.counters["bars_on_other"] = onOther;
    // With 190 black words on names and 10 on others this gives 5.0, the limit of the goal. The
    // test avoids dividing by zero when nothing was blacked out.
    state.counters["other_share_pct"] = onNames + onOther > 0 ? 100.0 * onOther / (onNames + onOther) : 0.0;
}
// One iteration is enough, since the results are counts and not timings.
BENCHMARK(BM_NamePrecision)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmark runs, because waitFor() needs an event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
