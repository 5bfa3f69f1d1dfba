/*
 * Pins down what the entity patterns find and which finds are then kept. The hits tests run a
 * single pattern over a text, the contextFilter tests decide on one find with the text around it,
 * and the dobPlausible tests cover the age limit for a date of birth. A last table covers lines
 * that hold just a city, state and ZIP. Expected values include known misses, so a change to a
 * pattern shows up here even when it finds more. A fake clock fixes today's date where age
 * matters.
 */
#include "tst_entity_patterns.h"

#include "detection/city_lines.h"
#include "detection/context_filters.h"
#include "detection/entity_patterns.h"
#include "fake_delay.h"

#include <QTest>

using namespace quendral;

namespace {

// Finds a pattern by the name used in the test rows. The masked SSN pattern stands apart from the
// table and needs its own branch; another name must be in the table, which the assertion checks in
// debug builds.
const QRegularExpression &patternNamed(const QString &name)
{
    if (name == u"masked SSN")
        return _maskedSsnRegex();
    const QRegularExpression *re = _entityPatterns().value(name);
    Q_ASSERT(re);
    return *re;
}

// Collects the whole text of each match from left to right. Matches do not overlap, so a text that
// fits twice at shifted positions counts once.
QStringList allHits(const QRegularExpression &re, const QString &text)
{
    QStringList hits;
    for (QRegularExpressionMatchIterator it = re.globalMatch(text); it.hasNext();)
        hits.append(it.next().captured());
    return hits;
}

} // namespace

// An invalid expression matches nothing, which would look like a plain lack of hits in the other
// tests, so the syntax is checked on its own.
void EntityPatternsTest::everyPatternIsValid()
{
    QList<QRegularExpression> patterns{_maskedSsnRegex()};
    for (const EntityPattern &entry : _entityPatterns().entries())
        patterns.append(entry.pattern);
    patterns += contextFilterPatterns();
    for (const QRegularExpression &re : patterns)
        QVERIFY2(re.isValid(), qPrintable(re.errorString() + QStringLiteral(" in ") + re.pattern()));
}

// The list comparison covers order as well as content: a type that is moved, added, renamed or
// dropped fails.
void EntityPatternsTest::tableIsInOrder()
{
    QStringList types;
    for (const EntityPattern &entry : _entityPatterns().entries())
        types.append(entry.type);
    QCOMPARE(types, (QStringList{"Email", "SSN", "Phone", "Date", "DOB", "EIN", "Card", "Passport", "MRN",
                                 "InsuranceID", "Name", "CAPS_NAME", "Address", "CityStateZip"}));
}

// Each row gives a pattern name, a text and the full list of hits; an empty list means the pattern
// must stay silent. Qt Test stores a plain literal as a QString, so the u""_qs form is needed just
// for characters outside ASCII.
void EntityPatternsTest::hits_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("SSN with hyphens") << "SSN" << "SSN: 123-45-6789." << QStringList{"123-45-6789"};
    // The last group may run to five digits, and the hit then takes in the fifth.
    QTest::newRow("SSN with five last digits") << "SSN" << "123-45-67890" << QStringList{"123-45-67890"};
    // The tail 234-56-7890 has the right shape, but the digit 1 before it rules it out.
    QTest::newRow("SSN preceded by a digit") << "SSN" << "1234-56-7890" << QStringList{};
    QTest::newRow("SSN not in ten digits") << "SSN" << "1234567890" << QStringList{};
    QTest::newRow("SSN nine digits") << "SSN" << "id 123456789" << QStringList{"123456789"};
    QTest::newRow("SSN no-break spaces between groups")
        << "SSN" << u"123\u00A045\u00A06789"_qs << QStringList{u"123\u00A045\u00A06789"_qs};
    // A joint between groups holds one separator; the second blank breaks the number.
    QTest::newRow("SSN two blanks in a joint") << "SSN" << "123  45 6789" << QStringList{};
    // The same nine digits are also an SSN hit above. The patterns alone cannot tell the two
    // apart, so the words around them have to.
    QTest::newRow("Passport nine digits") << "Passport" << "123456789" << QStringList{"123456789"};
    QTest::newRow("Passport not in ten digits") << "Passport" << "1234567890" << QStringList{};
    QTest::newRow("Passport letter and eight digits") << "Passport" << "No A12345678" << QStringList{"A12345678"};
    // B12345678 would fit by itself; the capital A in front of it prevents the hit.
    QTest::newRow("Passport after a second capital") << "Passport" << "AB12345678" << QStringList{};
    QTest::newRow("Phone not in ten bare digits") << "Phone" << "1234567890" << QStringList{};
    QTest::newRow("Phone area code in parentheses") << "Phone" << "(555) 123-4567" << QStringList{"(555) 123-4567"};
    QTest::newRow("Phone with dots") << "Phone" << "555.123.4567" << QStringList{"555.123.4567"};
    // One separator is enough, while ten bare digits with none are no phone number.
    QTest::newRow("Phone one joint") << "Phone" << "555-1234567" << QStringList{"555-1234567"};
    QTest::newRow("Phone no-break space joint") << "Phone" << u"555\u00A0123 4567"_qs << QStringList{u"555\u00A0123 4567"_qs};
    QTest::newRow("InsuranceID three capitals") << "InsuranceID" << "ABC123456789" << QStringList{"ABC123456789"};
    QTest::newRow("InsuranceID after a fourth capital") << "InsuranceID" << "ZABC123456789" << QStringList{};
    QTest::newRow("MRN hyphen") << "MRN" << "MRN-1234567" << QStringList{"MRN-1234567"};
    QTest::newRow("MRN blank") << "MRN" << "MRN 12345" << QStringList{"MRN 12345"};
    QTest::newRow("MRN lower case") << "MRN" << "mrn12345" << QStringList{"mrn12345"};
    // The pattern takes a hyphen, a blank or nothing between the letters and the digits, but not a
    // colon with a blank.
    QTest::newRow("MRN after a colon is missed") << "MRN" << "MRN: 12345" << QStringList{};
    QTest::newRow("MRN four digits") << "MRN" << "MRN1234" << QStringList{};
    // Masks may mix X, x, asterisk and bullet within one number. All three numbers in the text are
    // expected, in their order.
    QTest::newRow("masked SSN mixed masks") << "masked SSN" << u"XXX-xx-1234 ***-**-5678 •X*-x•-9012"_qs
                                            << QStringList{"XXX-xx-1234", "***-**-5678", u"•X*-x•-9012"_qs};
    QTest::newRow("masked SSN after a letter") << "masked SSN" << "AXXX-XX-1234" << QStringList{};
    QTest::newRow("masked SSN fifth digit") << "masked SSN" << "XXX-XX-12345" << QStringList{};
    // Text recognition can turn the @ into ® and put blanks around it and the dots; the hit keeps
    // the text as it was read.
    QTest::newRow("Email read with registered sign and blanks")
        << "Email" << u"mail: jane.doe ® example . co . uk"_qs << QStringList{u"jane.doe ® example . co . uk"_qs};
    QTest::newRow("Email plain") << "Email" << "to a_b+c@mail-1.example.org." << QStringList{"a_b+c@mail-1.example.org"};
    // The counterpart to the row with blanks around the dots: here the dot and blank end a
    // sentence, and "You" must not be taken for one more part of the domain.
    QTest::newRow("Email ends with its sentence")
        << "Email" << "forward it to phishing@irs.gov. You may also" << QStringList{"phishing@irs.gov"};
    QTest::newRow("DOB month name in capitals") << "DOB" << "JANUARY 5, 1990" << QStringList{"JANUARY 5, 1990"};
    QTest::newRow("DOB month name in lower case") << "DOB" << "january 5, 1990" << QStringList{"january 5, 1990"};
    QTest::newRow("DOB year first") << "DOB" << "born 1990-01-15" << QStringList{"1990-01-15"};
    // The numeric form wants two digits for the month, so 1/15/1990 gives no hit.
    QTest::newRow("DOB one-digit month is missed") << "DOB" << "1/15/1990" << QStringList{};
    QTest::newRow("Date knows no month names") << "Date" << "January 5, 1990" << QStringList{};
    QTest::newRow("Date numeric") << "Date" << "on 01.15.1990 and 12-31-2024" << QStringList{"01.15.1990", "12-31-2024"};
    // 01/15/1990 would fit from the second digit on, but the 0 before it makes it part of a longer
    // number.
    QTest::newRow("Date in a longer number") << "Date" << "001/15/1990" << QStringList{};
    QTest::newRow("EIN") << "EIN" << "EIN 12-3456789" << QStringList{"12-3456789"};
    QTest::newRow("Card with blanks") << "Card" << "4111 1111 1111 1111" << QStringList{"4111 1111 1111 1111"};
    QTest::newRow("Card run together") << "Card" << "4111111111111111" << QStringList{"4111111111111111"};
    // After the leading 4 there are sixteen digits in groups of four, yet they do not count
    // because a digit stands right before them.
    QTest::newRow("Card with a fifth leading digit") << "Card" << "41111 1111 1111 1111" << QStringList{};
    // The hit covers all 26 digits. Stopping after sixteen would leave the rest of the account
    // number readable.
    QTest::newRow("Card inside a longer grouped account number")
        << "Card" << "Account 24 1140 1977 0000 5921 7200 1001" << QStringList{"24 1140 1977 0000 5921 7200 1001"};
    // The longer form must not reach into the expiry date that follows.
    QTest::newRow("Card before its expiry date") << "Card" << "4111 1111 1111 1111 12/26" << QStringList{"4111 1111 1111 1111"};
    // The hit starts at "Officer": the pattern goes by capitals and cannot tell a title from a
    // first name.
    QTest::newRow("Name with right single quotation mark")
        << "Name" << u"Officer Mary O’Neil said"_qs << QStringList{u"Officer Mary O’Neil"_qs};
    QTest::newRow("Name with left single quotation mark and initial")
        << "Name" << u"Sean P. O‘Brien"_qs << QStringList{u"Sean P. O‘Brien"_qs};
    QTest::newRow("Name needs two words") << "Name" << "Smith" << QStringList{};
    QTest::newRow("Name hyphenated") << "Name" << "Anne-Marie Smith" << QStringList{"Anne-Marie Smith"};
    // The hit ends before the initial, so "A" is not part of it.
    QTest::newRow("CAPS_NAME with comma") << "CAPS_NAME" << "SMITH, JOHN A" << QStringList{"SMITH, JOHN"};
    QTest::newRow("Address with city tail")
        << "Address" << "at 123 Main Street, Springfield, IL 62704 today"
        << QStringList{"123 Main Street, Springfield, IL 62704"};
    QTest::newRow("Address unit and lower-case suffix")
        << "Address" << "42 elm ave apt 4B" << QStringList{"42 elm ave apt 4B"};
    // The dot after "St" is left out, and the unit behind it is lost with it. Without a dot, as in
    // the row above, the unit belongs to the hit.
    QTest::newRow("Address suffix dot followed by a blank ends the hit")
        << "Address" << "42 Elm St. Apt 4B" << QStringList{"42 Elm St"};
    // "West" still belongs to the street, but ", Toronto" is not followed by a state and ZIP and
    // stays outside.
    QTest::newRow("Address goes on through a direction")
        << "Address" << "at 1954 Bloor Street West, Toronto" << QStringList{"1954 Bloor Street West"};
    QTest::newRow("Address goes on through a PMB")
        << "Address" << "1234 Market Street PMB 4321" << QStringList{"1234 Market Street PMB 4321"};
    QTest::newRow("CityStateZip on a card, in capitals without a comma")
        << "CityStateZip" << "SPRINGFIELD IL 62704" << QStringList{"SPRINGFIELD IL 62704"};
    // Three tries in one text: XX and QQ are no states, and the third has a real state but a city
    // in mixed case. Without a comma the city must be in capitals too.
    QTest::newRow("CityStateZip without a comma needs a state")
        << "CityStateZip" << "WAGES TIPS XX 62704|Box QQ 12345|Springfield IL 62704" << QStringList{};
    QTest::newRow("CityStateZip") << "CityStateZip" << "Springfield, IL 62704-1234" << QStringList{"Springfield, IL 62704-1234"};
}

void EntityPatternsTest::hits()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(allHits(patternNamed(pattern), text), expected);
}

// Shows which patterns a type stands for, and in which order. Name and Address each bring a second
// one; an unknown type, a type in the wrong case and plain text bring none.
void EntityPatternsTest::patternListOfType_data()
{
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Name adds CAPS_NAME") << std::optional<QString>(u"Name"_qs) << QStringList{"Name", "CAPS_NAME"};
    QTest::newRow("Address adds CityStateZip")
        << std::optional<QString>(u"Address"_qs) << QStringList{"Address", "CityStateZip"};
    QTest::newRow("SSN alone") << std::optional<QString>(u"SSN"_qs) << QStringList{"SSN"};
    QTest::newRow("type the table lacks") << std::optional<QString>(u"PII_ALL"_qs) << QStringList{};
    QTest::newRow("type compared exactly") << std::optional<QString>(u"ssn"_qs) << QStringList{};
    QTest::newRow("plain text") << std::optional<QString>() << QStringList{};
}

// Patterns are compared by their source text, and the expected names go through patternNamed so
// that the rows need not repeat any expression.
void EntityPatternsTest::patternListOfType()
{
    QFETCH(std::optional<QString>, type);
    QFETCH(QStringList, expected);
    QStringList sources;
    for (const QRegularExpression &re : entityPatternsForType(type))
        sources.append(re.pattern());
    QStringList expectedSources;
    for (const QString &name : expected)
        expectedSources.append(patternNamed(name).pattern());
    QCOMPARE(sources, expectedSources);
}

// Each row holds a type, the matched text, the text around it and whether the find is kept. The
// context can reach into the lines above and below, and it contains the match itself.
void EntityPatternsTest::contextFilter_data()
{
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QString>("context");
    QTest::addColumn<bool>("accepted");
    // Each value must have exactly the column's type, and a bare literal would arrive as a QString
    // instead of an optional.
    const auto t = [](const char *type) { return std::optional<QString>(QString::fromLatin1(type)); };

    QTest::newRow("DOB under issue date on the line above")
        << t("DOB") << "01/15/1990" << " ISSUE DATE 01/15/1990 " << false;
    QTest::newRow("DOB under date of birth") << t("DOB") << "01/15/1990" << " Date of Birth: 01/15/1990 " << true;
    QTest::newRow("DOB issued on below") << t("DOB") << "01/15/1990" << "DOB 01/15/1990 Issued on" << false;
    // "created" counts even inside "Recreated", unlike "dated" inside "Outdated" further down.
    QTest::newRow("DOB created inside a longer word")
        << t("DOB") << "01/15/1990" << "Recreated on 01/15/1990" << false;
    QTest::newRow("DOB expiration date is a known miss")
        << t("DOB") << "01/15/1990" << " Expiration Date 01/15/1990 " << true;
    // The fixed clock says 2026, so this date is less than ten years old.
    QTest::newRow("DOB too recent") << t("DOB") << "01/15/2020" << " DOB 01/15/2020 " << false;
    // The date cannot be read because of its one-digit month, and a date of birth that cannot be
    // read is dropped.
    QTest::newRow("DOB without a readable date") << t("DOB") << "1/15/1990" << " DOB 1/15/1990 " << false;
    QTest::newRow("DOB of a treaty (dated)")
        << t("DOB") << "April 30, 1984" << " treaty (dated April 30, 1984) and " << false;
    QTest::newRow("DOB signed on") << t("DOB") << "01/15/1990" << " Signed on 01/15/1990 " << false;
    QTest::newRow("DOB effective as of") << t("DOB") << "01/15/1990" << " EFFECTIVE AS OF 01/15/1990 " << false;
    QTest::newRow("DOB adopted, revised, issued")
        << t("DOB") << "1990-01-15" << " adopted 1990-01-15, revised: 1990-01-15 " << false;
    // Signing words count only where they lead up to the matched date. Here they belong to the
    // second date on the line.
    QTest::newRow("DOB with a signature date elsewhere on the line")
        << t("DOB") << "01/15/1990" << " Date of birth 01/15/1990 Date signed 03/04/2020 " << true;
    // "Outdated" ends in "dated" but is a different word, so the birth date stays.
    QTest::newRow("DOB after a word that merely ends alike")
        << t("DOB") << "01/15/1990" << " Outdated? no. Born 01/15/1990 " << true;
    QTest::newRow("DOB in a form's own text before a date")
        << t("DOB") << "January 2, 1959" << " Were born before January 2, 1959 " << false;
    // "before" follows the date here. In the row above it stands in front of the date and turns it
    // into a limit.
    QTest::newRow("DOB after a date that bounds nothing")
        << t("DOB") << "01/15/1990" << " Born 01/15/1990, before 1991 " << true;
    QTest::newRow("Address through a PMB is no running text")
        << t("Address") << "1234 Market Street PMB 4321" << " 1234 Market Street PMB 4321 " << true;
    // A number followed by ordinary words can have the shape of an address; the lower-case words
    // of a sentence give it away.
    QTest::newRow("Address in running text")
        << t("Address") << "4 List first and circle" << " 4 List first and circle the amount " << false;
    QTest::newRow("Address sentence ending at a capitalised suffix")
        << t("Address") << "3 days notice to the Court" << " within 3 days notice to the Court " << false;
    QTest::newRow("Address in capitals") << t("Address") << "123 MAIN STREET" << " 123 MAIN STREET " << true;
    // Lower case alone is no reason to drop an address, or this one would go the way of the
    // sentences above.
    QTest::newRow("Address in lower case") << t("Address") << "42 elm ave apt 4B" << " 42 elm ave apt 4B " << true;
    QTest::newRow("Address with its city")
        << t("Address") << "1400 West Adams Street, Chicago, IL 60607" << " 1400 West Adams Street, Chicago, IL 60607 "
        << true;
    QTest::newRow("Address city line has no number")
        << t("Address") << "Springfield, IL 62704" << " Springfield, IL 62704 " << true;
    // The same words cause a date of birth to be dropped; a plain date is kept whatever stands
    // around it.
    QTest::newRow("Date never filtered") << t("Date") << "01/15/2025" << " Issue Date 01/15/2025 " << true;
    QTest::newRow("Phone EVD- on the line below in lower case")
        << t("Phone") << "555-123-4567" << " 555-123-4567 evd-0042" << false;
    QTest::newRow("Phone plain") << t("Phone") << "555-123-4567" << " Tel 555-123-4567 " << true;
    QTest::newRow("SSN case number") << t("SSN") << "123-45-6789" << "Case No. 123-45-6789  " << false;
    // For an SSN the word must end after "Routing", or at least not run on into "Numbers" like
    // this. The passport filter below is looser and drops the same text.
    QTest::newRow("SSN routing numbers has no word boundary")
        << t("SSN") << "123456789" << " Routing Numbers 123456789 " << true;
    QTest::newRow("SSN not an SSN") << t("SSN") << "123-45-6789" << " 123-45-6789 (not an SSN) " << false;
    QTest::newRow("SSN-shaped") << t("SSN") << "123-45-6789" << " ssn - shaped 123-45-6789 " << false;
    // "Visitor" speaks against a passport number but not against an SSN, so the word lists differ
    // by type.
    QTest::newRow("SSN not rejected by visitor") << t("SSN") << "123456789" << " Visitor 123456789 " << true;
    QTest::newRow("Passport visitor anywhere") << t("Passport") << "123456789" << "Visitors 123456789  " << false;
    QTest::newRow("Passport routing without word boundary")
        << t("Passport") << "123456789" << " Routing Numbers 123456789 " << false;
    QTest::newRow("Passport routing with a colon") << t("Passport") << "123456789" << " Routing: 123456789 " << false;
    QTest::newRow("Passport plain") << t("Passport") << "A12345678" << " Passport A12345678 " << true;
    QTest::newRow("EIN batch code") << t("EIN") << "12-3456789" << " Batch Code 12-3456789 " << false;
    QTest::newRow("Card promotional") << t("Card") << "4111111111111111" << " PROMOTIONAL 4111111111111111 " << false;
    QTest::newRow("MRN sample") << t("MRN") << "MRN12345" << " Sample MRN12345 " << false;
    QTest::newRow("MRN demonstration") << t("MRN") << "MRN12345" << " MRN12345 Demonstration " << false;
    QTest::newRow("MRN not a patient") << t("MRN") << "MRN12345" << " MRN12345 not a  patient " << false;
    QTest::newRow("MRN form-completion") << t("MRN") << "MRN12345" << " form-completion MRN12345 " << false;
    // A dot in an expression does not match the separator U+2028, so "form" and "completion" count
    // as unconnected here.
    QTest::newRow("MRN dot does not cross a line separator")
        << t("MRN") << "MRN12345" << u" form\u2028completion MRN12345 "_qs << true;
    QTest::newRow("MRN dot needs one character") << t("MRN") << "MRN12345" << " formcompletion MRN12345 " << true;
    QTest::newRow("InsuranceID prior authorization")
        << t("InsuranceID") << "ABC123456789" << " Prior Authorization ABC123456789 " << false;
    QTest::newRow("InsuranceID plain") << t("InsuranceID") << "ABC123456789" << " Member ABC123456789 " << true;
    // "Case No." would drop an SSN; for a name only the person check decides.
    QTest::newRow("Name uses the predicate only") << t("Name") << "John Smith" << " Case No. John Smith " << true;
    QTest::newRow("Name rejected by the predicate") << t("Name") << "Main Street" << " Main Street " << false;
    QTest::newRow("Address no other filter") << t("Address") << "12 Oak Lane" << " not an SSN 12 Oak Lane " << true;
    // Phrases that drop other types have no effect on an email address.
    QTest::newRow("Email no filter") << t("Email") << "a@b.co" << " sample a@b.co not an SSN " << true;
    QTest::newRow("plain text no filter") << std::optional<QString>() << "John" << " Case No. John " << true;
}

// Builds the filter for the row's type and asks it about one find.
void EntityPatternsTest::contextFilter()
{
    QFETCH(std::optional<QString>, type);
    QFETCH(QString, matched);
    QFETCH(QString, context);
    QFETCH(bool, accepted);
    FakeClock clock;
    // Today is fixed so that the age limit does not move with the real date and change the
    // results.
    clock.current = QDateTime(QDate(2026, 1, 2), QTime(12, 0));
    // Stands in for the real name check and accepts a single name, so the rows show whether the
    // filter asks it at all.
    const PersonNamePredicate isPerson = [](const QString &candidate) { return candidate == u"John Smith"; };
    // The namespace is needed: inside this class the bare name would mean the test slot itself.
    const ContextFilter filter = quendral::contextFilter(type, isPerson, clock);
    // A type without a filter yields an empty one, which counts as accepting the find.
    QCOMPARE(!filter || filter(matched, context), accepted);
}

// A date passes only if it lies before the day ten years ago; that day itself is already too
// recent. Dates out of range are not refused but rolled over, and the rolled date is compared.
void EntityPatternsTest::dobPlausible_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plausible");
    const QDate today(2026, 1, 2); // cutoff 2016-01-02
    QTest::newRow("exactly ten years") << today << "01/02/2016" << false;
    QTest::newRow("the day before") << today << "01/01/2016" << true;
    QTest::newRow("year first, exactly ten years") << today << "2016-01-02" << false;
    QTest::newRow("year first, the day before") << today << "DOB 2016-01-01" << true;
    QTest::newRow("month name, the day before") << today << "January 1, 2016" << true;
    QTest::newRow("month name in capitals, exactly ten years") << today << "JANUARY 2, 2016" << false;
    // The long s equals s when case is ignored, so this reads as 5 September 2015.
    QTest::newRow("month name with long s folds to September") << today << u"ſeptember 5, 2015"_qs << true;
    // Month 13 of 2015 is January 2016, which gives 2016-01-02, the cutoff itself.
    QTest::newRow("month 13 rolls into the next year") << today << "13/02/2015" << false;
    // Month 00 of 2017 is December 2016, and 2016-12-15 lies after the cutoff. One year lower, in
    // the next row, it becomes 2015-12-15 and passes.
    QTest::newRow("month 00 rolls into the year before") << today << "00/15/2017" << false;
    QTest::newRow("month 00 before the cutoff") << today << "00/15/2016" << true;
    // Day 00 of February is 31 January 2016, after the cutoff.
    QTest::newRow("day 00 is the month before's last") << today << "02/00/2016" << false;
    // Counting 98 months on from January 2010 gives March 2018, so an old year does not make the
    // date old.
    QTest::newRow("month 99 is years ahead") << today << "99/01/2010" << false;
    // The order of the forms decides, not the order in the text: month/day/year is tried first and
    // finds 2020, although 1990 stands earlier.
    QTest::newRow("first form tried first") << today << "1990-01-01 or 01/05/2020" << false;
    QTest::newRow("no date") << today << "born long ago" << false;
    QTest::newRow("one-digit month is no date") << today << "1/5/1990" << false;
    QTest::newRow("empty") << today << "" << false;
    // Ten years before this day there was no 29 February, so the cutoff rolls on to 1 March.
    // QDate::addYears would go back to 28 February instead, and the first row below would fail.
    const QDate leapDay(2024, 2, 29); // cutoff 2014-03-01
    QTest::newRow("29 February: 28 February ten years earlier") << leapDay << "02/28/2014" << true;
    QTest::newRow("29 February: cutoff is 1 March") << leapDay << "03/01/2014" << false;
    // The date read from the text rolls over in the same way, lands on the cutoff and is refused.
    QTest::newRow("29 February of a common year is 1 March") << leapDay << "02/29/2014" << false;
    // 2024 has a 29 February, so nothing rolls; the day lies before the cutoff of 2026-03-01.
    QTest::newRow("29 February of a leap year") << QDate(2036, 3, 1) << "02/29/2024" << true;
}

// Takes today from the row, since the leap day cases need a different date from the others.
void EntityPatternsTest::dobPlausible()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(bool, plausible);
    FakeClock clock;
    clock.current = QDateTime(today, QTime(0, 0));
    QCOMPARE(_isDobPlausible(text, clock), plausible);
}

// The lines that may finish a street above them: a city, a state and a ZIP and nothing else.
void EntityPatternsTest::cityStateZipLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isCityLine");
    // Mixed case without a comma is enough here, although the CityStateZip pattern refuses it: a
    // whole line that holds nothing else is stronger evidence than a piece of running text.
    QTest::newRow("code, no comma") << u"Oakland CA 94610"_qs << true;
    QTest::newRow("comma, ZIP+4") << u"Springfield, IL 62704-1234"_qs << true;
    QTest::newRow("capitals") << u"SPRINGFIELD IL 62704"_qs << true;
    QTest::newRow("three city words") << u"Salt Lake City UT 84101"_qs << true;
    // The state may be written out, even in two words.
    QTest::newRow("state by name") << u"Albany New York 12207"_qs << true;
    QTest::newRow("form title") << u"Form W-2 Wage and Tax Statement 2024"_qs << false;
    // Capitalised words and five digits are not enough; there has to be a state between them.
    QTest::newRow("agency and digits") << u"Department of the Treasury 94610"_qs << false;
    QTest::newRow("no state") << u"Oakland 94610"_qs << false;
    // Three words are the limit for the city, as in Salt Lake City; the fourth makes the line
    // fail.
    QTest::newRow("four city words") << u"Big Old Sea Town CA 94610"_qs << false;
    QTest::newRow("short ZIP") << u"Oakland CA 9461"_qs << false;
    QTest::newRow("state in lower case") << u"Oakland ca 94610"_qs << false;
    // The line must end with the ZIP, so text that merely contains a city line does not pass.
    QTest::newRow("more after the ZIP") << u"Oakland CA 94610 Copy B"_qs << false;
}

// Compares the answer for the whole line; no part of it is searched for or returned.
void EntityPatternsTest::cityStateZipLine()
{
    QFETCH(QString, line);
    QFETCH(bool, isCityLine);
    QCOMPARE(isCityStateZipLine(line), isCityLine);
}
