/*
 * Judges by word lists and a table of known given names whether a short run of text names a
 * person, and cuts labels and job titles off the front of one. A candidate is trimmed, stripped of
 * the salutation, office or field label that leads it, lower-cased, and then tested against the
 * lists; what was stripped decides whether one remaining word may stand as a name. The strict form
 * demands a known given name, while the relaxed one drops that demand and turns down role words
 * and form headings instead. The public judgements share this path and differ in what they ask
 * beforehand and in whether a place word may end the name. The word sets are built on first use,
 * hold lower case and are matched exactly, so text must be lower-cased before a lookup.
 */
#include "name_filter.h"

#include "ecma_text.h"
#include "known_first_names.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace quendral {

namespace {

// The words between runs of white space; blanks at either end give no empty word.
QStringList ecmaWords(const QString &text)
{
    QStringList words = ecmaSplitOnWhiteSpace(text);
    words.removeAll(QString());
    return words;
}

// Tries the word as written first, then without its accents, so "josé" is also found through an
// entry "jose". The second lookup runs only when stripping changed something. An accented entry is
// not found from a plain spelling.
bool isKnownName(const QString &lower)
{
    const QSet<QString> &names = knownFirstNames();
    if (names.contains(lower))
        return true;
    const QString plain = _stripAccentsSimple(lower);
    return plain != lower && names.contains(plain);
}

// Lets one known half vouch for a double name: "anne-xyz" passes if "anne" is in the table. It
// complements isKnownName, which looks up the hyphenated word as a whole.
bool hasKnownHyphenPart(const QString &lower)
{
    if (!lower.contains(u'-'))
        return false;
    const QSet<QString> &names = knownFirstNames();
    const QStringList parts = lower.split(u'-');
    // A lone letter before or after the hyphen makes a word, not a double name ("X-Ray").
    if (std::any_of(parts.begin(), parts.end(), [](const QString &part) { return part.size() == 1; }))
        return false;
    return std::any_of(parts.begin(), parts.end(), [&names](const QString &part) {
        // The length bound keeps two-letter pieces of a hyphenated word from counting as given
        // names on this lookup.
        if (part.size() >= 3 && names.contains(part))
            return true;
        const QString plain = _stripAccentsSimple(part);
        return plain != part && names.contains(plain);
    });
}

// A lone letter, with or without its full stop: a middle initial, never a word of its own.
bool isInitial(const QString &word)
{
    const QString bare = word.endsWith(u'.') ? word.chopped(1) : word;
    return bare.size() == 1 && bare.at(0).isLetter();
}

// True for a mixed word such as "Iver", false for "IVER" and "iver". readsAsHeading uses it to
// tell a normally written word from one in capitals.
bool hasCasedLetters(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLower(); })
           && std::any_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); });
}

// Digits and punctuation do not matter, so "O'NEIL" counts as capitals. The two-letter minimum
// keeps an initial such as "J." from counting.
bool isCapitals(const QString &word)
{
    const auto letters = std::count_if(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
    return letters >= 2 && std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLower(); });
}

// How many of the leading words (lower case, a colon at their end dropped) label a name field:
// "Name:", "Surname", "Last Name:", "Given Names".
qsizetype fieldLabelLength(const QStringList &lower)
{
    // Drops one colon for the lookup only; the callers still see it in the original word, where it
    // decides how far a label vouches.
    const auto bare = [&lower](qsizetype i) {
        QString w = lower.at(i);
        return w.endsWith(u':') ? w.chopped(1) : w;
    };
    // The longer label is tried first, so that "first names" is taken whole. A colon on the first
    // word ends the label there; without that check "last: name" would be joined into "last name",
    // since bare() drops the colon.
    if (lower.size() >= 2 && !lower.at(0).endsWith(u':') && _nameFieldLabels().contains(bare(0) + u' ' + bare(1)))
        return 2;
    if (!lower.isEmpty() && _nameFieldLabels().contains(bare(0)))
        return 1;
    return 0;
}

// A word a title or a field label cannot vouch for as a name.
bool isVocabulary(const QString &lower)
{
    // Marks and digits at the end are dropped, so "total:" is looked up as "total". A word with no
    // letters, such as "1234", shrinks to nothing and counts as vocabulary, which keeps a number
    // after a field label from passing as a name.
    QString bare = lower;
    while (!bare.isEmpty() && !bare.back().isLetter())
        bare.chop(1);
    return bare.isEmpty() || _documentWords().contains(bare) || _placeWords().contains(bare)
           || _roleTitleWords().contains(bare) || _personLabelWords().contains(bare) || isTitleOrSalutation(bare)
           || _nameFieldLabels().contains(bare) || _nameFieldLabelWords().contains(bare);
}

} // namespace

// Whole labels of one or two words, the latter joined by a single space because fieldLabelLength
// builds its key that way. A label of three words would never match there.
const QSet<QString> &_nameFieldLabels()
{
    static const QSet<QString> labels{
        u"name"_s,        u"names"_s,        u"surname"_s,     u"surnames"_s,     u"last name"_s,
        u"last names"_s,  u"first name"_s,   u"first names"_s, u"given name"_s,   u"given names"_s,
        u"family name"_s, u"middle name"_s,  u"maiden name"_s, u"full name"_s,    u"legal name"_s,
        u"forename"_s,    u"forenames"_s,
    };
    return labels;
}

// The halves of the two-word labels. They are no label by themselves for fieldLabelLength, but
// they let isLabelOnly and isVocabulary recognise a label that was split or cut short.
const QSet<QString> &_nameFieldLabelWords()
{
    static const QSet<QString> words{u"last"_s, u"first"_s, u"given"_s, u"family"_s, u"middle"_s,
                                     u"maiden"_s, u"full"_s, u"legal"_s};
    return words;
}

// Kept apart from the civic titles because the two vouch differently: a lone word after a
// salutation is accepted without the vocabulary test, while one after an office must pass it.
const QSet<QString> &_salutationWords()
{
    static const QSet<QString> words{
        u"dear"_s, u"sincerely"_s, u"respectfully"_s, u"regards"_s, u"cordially"_s, u"faithfully"_s,
        u"attn"_s, u"attention"_s, u"honorable"_s, u"hon"_s,
    };
    return words;
}

const QSet<QString> &_civicTitleWords()
{
    static const QSet<QString> words{u"mayor"_s, u"governor"_s, u"senator"_s};
    return words;
}

// Used for two opposite purposes: at the front of a candidate such a word is stripped, and
// anywhere after that it rejects the candidate. An entry added to either set therefore changes
// both.
bool isTitleOrSalutation(const QString &lower)
{
    return _civicTitleWords().contains(lower) || _salutationWords().contains(lower);
}

// These words are left out of the count of names and may stand in lower case: "Ana de Souza"
// counts as two names, and its "de" is not taken for OCR debris.
const QSet<QString> &nameParticles()
{
    static const QSet<QString> words{
        u"van"_s, u"von"_s, u"de"_s, u"del"_s, u"der"_s, u"den"_s, u"di"_s, u"du"_s, u"da"_s, u"dos"_s,
        u"la"_s, u"le"_s, u"el"_s, u"al"_s, u"bin"_s, u"ibn"_s, u"ben"_s, u"ap"_s, u"ab"_s, u"mac"_s,
    };
    return words;
}

// Cut from the front by nameAfterLeadingRoles, barred from vouched lone words by isVocabulary, and
// a ground for rejection in the relaxed form. "co-applicant" can match as one entry because none
// of the splitting done here breaks a word at its hyphen.
const QSet<QString> &_roleTitleWords()
{
    static const QSet<QString> words{
        u"manager"_s, u"director"_s, u"supervisor"_s, u"administrator"_s, u"coordinator"_s, u"executive"_s,
        u"president"_s, u"vice"_s, u"secretary"_s, u"treasurer"_s, u"assistant"_s, u"associate"_s,
        u"specialist"_s, u"analyst"_s, u"consultant"_s, u"representative"_s, u"rep"_s, u"agent"_s,
        u"contractor"_s, u"technician"_s, u"receptionist"_s, u"staff"_s, u"employee"_s, u"personnel"_s,
        u"clerk"_s, u"teller"_s, u"cashier"_s, u"banker"_s, u"broker"_s, u"underwriter"_s, u"processor"_s,
        u"processing"_s, u"lender"_s, u"borrower"_s, u"applicant"_s, u"co-applicant"_s, u"guarantor"_s,
        u"cosigner"_s, u"accountant"_s, u"controller"_s, u"auditor"_s, u"examiner"_s, u"advisor"_s,
        u"adviser"_s, u"branch"_s, u"operations"_s, u"compliance"_s, u"customer"_s, u"client"_s, u"notary"_s,
        u"paralegal"_s, u"lawyer"_s, u"investigator"_s, u"producer"_s, u"editor"_s, u"author"_s, u"writer"_s,
        u"photographer"_s, u"reporter"_s, u"narrator"_s, u"composer"_s, u"designer"_s, u"artist"_s, u"actor"_s,
        u"actress"_s, u"professor"_s, u"teacher"_s, u"principal"_s, u"chairman"_s, u"chairwoman"_s, u"founder"_s,
        u"owner"_s, u"engineer"_s, u"architect"_s, u"pastor"_s, u"reverend"_s, u"nurse"_s, u"physician"_s,
        u"surgeon"_s, u"therapist"_s, u"counselor"_s, u"pharmacist"_s,
    };
    return words;
}

// Stricter in effect than the role words: one of these left inside a run of several words makes
// readsAsHeading reject it, in the strict form as well as the relaxed one.
const QSet<QString> &_personLabelWords()
{
    static const QSet<QString> words{
        u"patient"_s, u"insured"_s, u"beneficiary"_s, u"claimant"_s, u"complainant"_s, u"respondent"_s,
        u"subject"_s, u"suspect"_s, u"arrestee"_s, u"debtor"_s, u"consumer"_s, u"cardholder"_s, u"witness"_s,
        u"guardian"_s, u"victim"_s, u"defendant"_s, u"plaintiff"_s, u"petitioner"_s, u"member"_s, u"tenant"_s,
        u"policyholder"_s, u"subscriber"_s, u"dependent"_s, u"spouse"_s,
    };
    return words;
}

// Several entries are also surnames, so a hit is not final: holdsPlaceWord lets one end a name
// under conditions, and placeSurnameWords picks out those that isGivenNameAndPlaceSurname accepts.
const QSet<QString> &_placeWords()
{
    static const QSet<QString> words{
        u"street"_s, u"st"_s, u"avenue"_s, u"ave"_s, u"boulevard"_s, u"blvd"_s, u"drive"_s, u"dr"_s,
        u"road"_s, u"rd"_s, u"lane"_s, u"ln"_s, u"way"_s, u"court"_s, u"ct"_s, u"place"_s, u"pl"_s,
        u"circle"_s, u"cir"_s, u"terrace"_s, u"trail"_s, u"parkway"_s, u"pkwy"_s, u"highway"_s, u"row"_s,
        u"alley"_s, u"path"_s, u"run"_s, u"walk"_s, u"mews"_s, u"creek"_s, u"lake"_s, u"river"_s, u"valley"_s,
        u"hill"_s, u"hills"_s, u"ridge"_s, u"mountain"_s, u"meadow"_s, u"meadows"_s, u"springs"_s,
        u"spring"_s, u"falls"_s, u"canyon"_s, u"cove"_s, u"grove"_s, u"woods"_s, u"forest"_s, u"glen"_s,
        u"brook"_s, u"pond"_s, u"bay"_s, u"harbor"_s, u"point"_s, u"bend"_s, u"crossing"_s, u"hollow"_s,
        u"summit"_s, u"bluff"_s, u"knoll"_s, u"park"_s, u"city"_s, u"town"_s, u"county"_s, u"village"_s,
        u"heights"_s, u"estates"_s, u"manor"_s, u"gardens"_s, u"plaza"_s, u"center"_s, u"centre"_s,
        u"square"_s, u"island"_s, u"beach"_s, u"oaks"_s, u"pines"_s, u"acres"_s, u"fort"_s, u"cape"_s,
        u"mount"_s, u"north"_s, u"south"_s, u"east"_s, u"west"_s,
    };
    return words;
}

// Each entry is also in _placeWords. The narrower choice matters for two-word names: "Linda Park"
// can pass isGivenNameAndPlaceSurname, "Linda Street" cannot.
const QSet<QString> &placeSurnameWords()
{
    static const QSet<QString> words{
        u"park"_s,  u"hill"_s,  u"hills"_s, u"lane"_s,  u"woods"_s,  u"grove"_s,   u"brook"_s,
        u"glen"_s,  u"forest"_s, u"ridge"_s, u"bay"_s,  u"lake"_s,   u"meadows"_s, u"west"_s,
    };
    return words;
}

// One of these words past the lead rejects a run of several words in both forms, before any given
// name is looked for. An entry that doubles as a surname or a given name therefore turns down the
// people who bear it, which is worth weighing before adding one.
const QSet<QString> &_documentWords()
{
    static const QSet<QString> words{
        u"department"_s, u"bureau"_s, u"division"_s, u"office"_s, u"agency"_s, u"commission"_s,
        u"committee"_s, u"council"_s, u"authority"_s, u"administration"_s, u"services"_s, u"corporation"_s,
        u"company"_s, u"foundation"_s, u"institute"_s, u"association"_s, u"university"_s, u"college"_s,
        u"hospital"_s, u"church"_s, u"district"_s, u"school"_s, u"precinct"_s, u"police"_s, u"patrol"_s,
        u"force"_s, u"enforcement"_s, u"officer"_s, u"detective"_s, u"sergeant"_s, u"captain"_s,
        u"lieutenant"_s, u"deputy"_s, u"chief"_s, u"commander"_s, u"inspector"_s, u"trooper"_s, u"marshal"_s,
        u"corporal"_s, u"dispatcher"_s, u"warden"_s, u"constable"_s, u"domestic"_s, u"violence"_s,
        u"criminal"_s, u"protective"_s, u"juvenile"_s, u"probable"_s, u"cause"_s, u"supplemental"_s,
        u"preliminary"_s, u"additional"_s, u"incident"_s, u"statement"_s, u"interview"_s, u"narrative"_s,
        u"synopsis"_s, u"evidence"_s, u"exhibit"_s, u"complaint"_s, u"petition"_s, u"affidavit"_s,
        u"reference"_s, u"references"_s, u"internal"_s, u"external"_s, u"tracking"_s, u"professional"_s,
        u"personal"_s, u"educational"_s, u"employment"_s, u"technical"_s, u"motion"_s, u"order"_s,
        u"judgment"_s, u"decree"_s, u"warrant"_s, u"national"_s, u"federal"_s, u"international"_s,
        u"municipal"_s, u"public"_s, u"general"_s, u"special"_s, u"emergency"_s, u"superior"_s,
        u"investigation"_s, u"circuit"_s, u"law"_s, u"attorney"_s, u"attorneys"_s, u"firm"_s, u"legal"_s,
        u"judge"_s, u"counsel"_s, u"closing"_s, u"disclosure"_s, u"certification"_s, u"amendment"_s,
        u"addendum"_s, u"bank"_s, u"savings"_s, u"credit"_s, u"union"_s, u"trust"_s, u"llc"_s, u"inc"_s,
        u"corp"_s, u"ltd"_s, u"plc"_s, u"group"_s, u"partners"_s, u"associates"_s, u"holdings"_s,
        u"enterprises"_s, u"industries"_s, u"solutions"_s, u"consulting"_s, u"management"_s, u"financial"_s,
        u"insurance"_s, u"investment"_s, u"salary"_s, u"base"_s, u"price"_s, u"sale"_s, u"number"_s,
        u"amount"_s, u"balance"_s, u"payment"_s, u"account"_s, u"loan"_s, u"mortgage"_s, u"premium"_s,
        u"deductible"_s, u"benefit"_s, u"contribution"_s, u"total"_s, u"gross"_s, u"net"_s, u"annual"_s,
        u"monthly"_s, u"quarterly"_s, u"january"_s, u"february"_s, u"march"_s, u"april"_s, u"may"_s,
        u"june"_s, u"july"_s, u"august"_s, u"september"_s, u"october"_s, u"november"_s, u"december"_s,
        u"monday"_s, u"tuesday"_s, u"wednesday"_s, u"thursday"_s, u"friday"_s, u"saturday"_s, u"sunday"_s,
        u"although"_s, u"because"_s, u"since"_s, u"however"_s, u"therefore"_s, u"regarding"_s, u"during"_s,
        u"between"_s, u"through"_s, u"within"_s, u"before"_s, u"after"_s, u"about"_s, u"around"_s, u"under"_s,
        u"above"_s, u"documents"_s, u"document"_s, u"timeline"_s, u"vehicle"_s, u"vehicles"_s, u"transfers"_s,
        u"advances"_s, u"coin"_s, u"coins"_s, u"receipt"_s, u"receipts"_s, u"property"_s, u"properties"_s,
        u"medical"_s, u"care"_s, u"neglect"_s, u"airport"_s, u"detectives"_s, u"location"_s, u"residence"_s,
        u"information"_s, u"description"_s, u"disposition"_s, u"distribution"_s, u"report"_s, u"summary"_s,
        u"records"_s, u"ford"_s, u"chrysler"_s, u"chevrolet"_s, u"toyota"_s, u"honda"_s, u"lexus"_s,
        u"infiniti"_s, u"hyundai"_s, u"acura"_s, u"subaru"_s, u"nissan"_s, u"dodge"_s, u"buick"_s,
        u"cadillac"_s, u"voyager"_s, u"dutchman"_s, u"keystone"_s, u"fargo"_s, u"wells"_s, u"morgan"_s,
        u"chase"_s, u"citi"_s, u"citibank"_s, u"amex"_s, u"mastercard"_s, u"visa"_s, u"capitol"_s, u"ally"_s,
        u"walmart"_s, u"costco"_s, u"target"_s, u"safeway"_s, u"nordstrom"_s, u"amazon"_s, u"instacart"_s,
        u"facebook"_s, u"delta"_s, u"united"_s, u"geico"_s, u"meyer"_s, u"maxx"_s, u"spade"_s, u"coach"_s,
        u"guess"_s, u"polo"_s, u"express"_s, u"vuitton"_s, u"vitton"_s, u"gucci"_s, u"versace"_s, u"prada"_s,
        u"fendi"_s, u"chanel"_s, u"hermes"_s, u"dior"_s, u"armani"_s, u"burberry"_s, u"jacobs"_s, u"klein"_s,
        u"madden"_s, u"louboutin"_s, u"loub"_s, u"lagerfeld"_s, u"lagerfelv"_s, u"moschino"_s, u"valentino"_s,
        u"simpson"_s, u"johnson"_s, u"zoe"_s, u"dsquared"_s, u"dsquared2"_s, u"bottega"_s, u"veneta"_s,
        u"gabbana"_s, u"cabana"_s, u"dolce"_s, u"converse"_s, u"skechers"_s, u"adidas"_s, u"nike"_s,
        u"reebok"_s, u"samsung"_s, u"apple"_s, u"meta"_s, u"quest"_s, u"segway"_s, u"ninebot"_s, u"kenmore"_s,
        u"whirlpool"_s, u"frigidaire"_s, u"alexa"_s, u"siri"_s, u"mgmt"_s, u"assoc"_s, u"dept"_s, u"attn"_s,
        // filler text and the words of a French pay slip or bill
        u"lorem"_s, u"ipsum"_s, u"dolor"_s, u"amet"_s, u"bulletin"_s, u"paie"_s, u"taux"_s, u"tva"_s, u"salaire"_s,
        u"brut"_s, u"cotisations"_s, u"montant"_s, u"facture"_s,
        // the words of a signature block after its "By:"
        u"authorized"_s, u"authorised"_s, u"signatory"_s, u"signatories"_s, u"duly"_s, u"undersigned"_s,
    };
    return words;
}

// Holds lower-case letters only, so text has to be lower-cased before it is stripped. The values
// are strings rather than single characters because "æ" becomes "ae" and "ß" becomes "ss".
const QHash<QChar, QString> &accentMap()
{
    static const QHash<QChar, QString> map = [] {
        QHash<QChar, QString> m;
        const auto add = [&m](QStringView letters, const QString &plain) {
            for (QChar c : letters)
                m.insert(c, plain);
        };
        add(u"àáâãäå", u"a"_s);
        add(u"èéêë", u"e"_s);
        add(u"ìíîï", u"i"_s);
        add(u"òóôõöø", u"o"_s);
        add(u"ùúûü", u"u"_s);
        add(u"ýÿ", u"y"_s);
        add(u"ñ", u"n"_s);
        add(u"ð", u"d"_s);
        add(u"æ", u"ae"_s);
        add(u"ß", u"ss"_s);
        add(u"ç", u"c"_s);
        return m;
    }();
    return map;
}

// Characters without an entry pass through unchanged, including an accent stored as a separate
// combining mark. The result can be longer than the input, so positions in one do not carry over
// to the other.
QString _stripAccentsSimple(const QString &text)
{
    const QHash<QChar, QString> &map = accentMap();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const auto it = map.constFind(c);
        if (it == map.constEnd())
            out += c;
        else
            out += *it;
    }
    return out;
}

// Case is the evidence here: "LN DOE" is a label and its value, while "ln" in lower case is not,
// and neither is "LN 4", whose value starts with a digit. An empty value gives false, so a label
// alone is not recognised.
bool isCardNameLabel(QStringView label, QStringView value)
{
    if (label.endsWith(u':'))
        label.chop(1);
    return (label == u"LN" || label == u"FN") && !value.isEmpty() && value.front().isUpper();
}

// Returns the label in its proper spelling, or an empty string when the word is none. It looks at
// the word alone; whether a fitting value follows is for isCardNameLabel to say.
QString cardNameLabelAsRead(QStringView word)
{
    // At most two trailing marks are dropped, so "LN:." is still read as "LN", but a longer tail
    // of marks is not.
    for (int marks = 0; marks < 2 && !word.isEmpty() && !word.back().isLetterOrNumber(); ++marks)
        word.chop(1);
    if (word == u"LN" || word == u"FN")
        return word.toString();
    static const QString misreadL = u"tl1|"_s;
    if (word.size() == 2 && misreadL.contains(word.front()) && (word.back() == u'N' || word.back() == u'n'))
        return u"LN"_s;
    return {};
}

// Cuts after the last role or label word that comes before the first known given name: "Branch
// Manager Mary Doe" gives "Mary Doe" if "mary" is in the table. Words of neither kind are passed
// over without ending the search. The result is empty both when nothing was there to cut and when
// nothing follows the cut, so a caller cannot tell the two apart.
QString nameAfterLeadingRoles(const QString &candidate)
{
    static const QRegularExpression word(QStringLiteral("[^\\s,.:;]+"));
    const QSet<QString> &roles = _roleTitleWords();
    const QSet<QString> &labels = _personLabelWords();
    const QSet<QString> &titles = _civicTitleWords();
    qsizetype cut = -1;
    bool leading = true;
    for (QRegularExpressionMatchIterator it = word.globalMatch(candidate); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // std::exchange clears the flag on the first pass, so only the very first word can be a
        // card label; a later "LN" is treated like any other word.
        if (std::exchange(leading, false) && isCardNameLabel(m.capturedView(0), ecmaTrimmed(QStringView(candidate).sliced(m.capturedEnd(0))))) {
            cut = m.capturedEnd();
            continue;
        }
        // The given-name test has to come before the role lists: a word found in both then ends
        // the search and stays in the result instead of being cut off.
        const QString lower = m.captured(0).toLower();
        if (isKnownName(lower))
            break;
        if (roles.contains(lower) || labels.contains(lower) || titles.contains(lower)
            || _nameFieldLabels().contains(lower) || _nameFieldLabelWords().contains(lower))
            cut = m.capturedEnd();
    }
    if (cut < 0)
        return {};
    return ecmaTrimmed(QStringView(candidate).mid(cut)).toString();
}

// Takes words as printed and lower-cases them itself. Unlike isKnownNameWord it does not look at
// the halves of a hyphenated word.
bool _hasKnownFirstName(const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [](const QString &word) { return isKnownName(word.toLower()); });
}

// Asks where the given name stands, not whether the whole is a name; isLikelySignerName and
// isGivenNameAndPlaceSurname combine it with judgeName for that. The commas are kept while
// splitting, since one on the first word is the sign that the surname came first.
bool givenNameLeads(const QString &candidate)
{
    QStringList words = ecmaWords(ecmaTrimmed(candidate));
    while (!words.isEmpty() && isTitleOrSalutation(words.first().toLower()))
        words.removeFirst();
    if (words.isEmpty())
        return false;
    const QString first = QString(words.first()).remove(u',').toLower();
    if (isKnownName(first) || hasKnownHyphenPart(first))
        return true;
    // "Smith, John": the given name behind the comma.
    if (words.first().endsWith(u',') && words.size() >= 2) {
        const QString second = QString(words.at(1)).remove(u',').toLower();
        return isKnownName(second) || hasKnownHyphenPart(second);
    }
    return false;
}

namespace {

// What leads a candidate: the words past it, and how far it vouches for a lone word after it.
struct NameLead {
    QStringList words;
    // A salutation vouches fully ("Dear Morrison"), an office or a name field's label only
    // when the word is no form vocabulary.
    bool vouchedByLabel = false;
    // A label without its colon vouches only for a value in capitals ("Given Names HAPPY",
    // not "Name Tag").
    bool unvouched = false;
};

// Strips in a fixed order, salutations and offices first and then one label, so "Dear Mayor Daley"
// leaves "Daley". Commas go beforehand, which makes "Doe, Jane" two plain words.
NameLead leadOfName(const QString &trimmed)
{
    NameLead lead;
    lead.words = ecmaWords(QString(trimmed).remove(u','));
    QStringList &words = lead.words;
    while (!words.isEmpty() && isTitleOrSalutation(words.first().toLower())) {
        // Once an office has been seen the flag stays set, so in "Mayor" after "Dear" the stricter
        // vocabulary test applies to the word that follows.
        lead.vouchedByLabel = lead.vouchedByLabel || _civicTitleWords().contains(words.first().toLower());
        words.removeFirst();
    }
    QStringList lowerLead;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        lowerLead.append(words.at(i).toLower());
    if (words.size() >= 2 && isCardNameLabel(words.at(0), words.at(1))) {
        words.removeFirst();
        // The label must be shorter than the run, so "Last Name" by itself is left in place for
        // isLabelOnly to reject.
        lead.vouchedByLabel = true;
    } else if (const qsizetype label = fieldLabelLength(lowerLead); label > 0 && label < words.size()) {
        // Must be worked out before the label is removed, because both indexes count from the
        // label's first word. "Name Tag" sets the flag; "Name: Tag" and "Name TAG" do not.
        lead.unvouched = !words.at(label - 1).endsWith(u':') && !isCapitals(words.at(label));
        words.remove(0, label);
        lead.vouchedByLabel = true;
    }
    return lead;
}

// A field's label alone ("Last Name") names nobody.
bool isLabelOnly(const QStringList &lower)
{
    // An empty list would also give true here; judgeName has already returned by then when no
    // words are left.
    return std::all_of(lower.begin(), lower.end(), [](const QString &w) {
        const QString bare = w.endsWith(u':') ? w.chopped(1) : w;
        return _nameFieldLabels().contains(bare) || _nameFieldLabelWords().contains(bare);
    });
}

// Particles and middle initials do not count: "Rudolph W. Giuliani" is two names.
qsizetype countedNameWords(const QStringList &lower)
{
    const QSet<QString> &particles = nameParticles();
    return std::count_if(lower.begin(), lower.end(),
                         [&particles](const QString &word) { return !particles.contains(word) && !isInitial(word); });
}

// A short word in lower case that is no particle is OCR debris's ("Bishitaea ae").
bool holdsLowerCaseWord(const QStringList &words)
{
    // Longer words in lower case are not caught by this test, so whether they pass is left to the
    // word lists and the given-name test.
    return std::any_of(words.begin(), words.end(), [](const QString &w) {
        const QString lower = w.toLower();
        return !w.isEmpty() && w.size() <= 3 && w.at(0).isLower() && !nameParticles().contains(lower) && !isInitial(w);
    });
}

// Words that make a run a heading: a person's label inside it ("Doe Jane Spouse"; one that
// leads is cut off before the filter), or a word in capitals before a capitalised one
// ("OPERATING Iver"), unless that is a given name itself ("JOSÉ Kowalski").
bool readsAsHeading(const QStringList &words, const QStringList &lower)
{
    const QSet<QString> &personLabels = _personLabelWords();
    if (std::any_of(lower.begin(), lower.end(), [&personLabels](const QString &w) { return personLabels.contains(w); }))
        return true;
    // The last word is left out, as nothing follows it. A run wholly in capitals, such as "JANE
    // DOE", does not trip this, because no later word has a lower-case letter.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (isCapitals(words.at(i)) && !isKnownName(lower.at(i)) && !hasKnownHyphenPart(lower.at(i))
            && std::any_of(words.begin() + i + 1, words.end(), hasCasedLetters))
            return true;
    }
    return false;
}

// A place word is a name's only as the last of three words after a given name ("Mary Ann
// Park"); `allowed` lets it end any run ("Linda Park" signing a letter).
bool holdsPlaceWord(const QStringList &words, const QStringList &lower, bool allowed)
{
    // For "Mary Ann Park" the place word is at index 2, so the given name is sought in "Mary Ann".
    // Initials count toward the three words here, unlike in countedNameWords, so "Mary J. Park"
    // can pass too. A place word before the end is refused even when `allowed` is set.
    const QSet<QString> &places = _placeWords();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (!places.contains(lower.at(i)))
            continue;
        const bool last = i == lower.size() - 1;
        if (!last || ((words.size() < 3 || !_hasKnownFirstName(words.first(i))) && !allowed))
            return true;
    }
    return false;
}

bool isKnownNameWord(const QString &lower)
{
    return isKnownName(lower) || hasKnownHyphenPart(lower);
}

// The strict form's own demand: a known given name, and not only between two words of no
// name ("Complate Pat Vand" is OCR debris).
bool holdsGivenNameInPlace(const QStringList &lower, qsizetype counted)
{
    // With fewer than three counted words the position does not matter, so "Doe Jane" passes on
    // its second word.
    if (counted == 3 && !isKnownNameWord(lower.first()) && !isKnownNameWord(lower.last()))
        return false;
    return std::any_of(lower.begin(), lower.end(), isKnownNameWord);
}

// What the model may answer that names nobody: a heading in capitals made of form words
// ("BULLETIN DE PAIE"). Capitals alone prove nothing: "NGUYEN THI" holds no given name of the
// table and is a name.
bool isCapitalsFormHeading(const QStringList &words, const QStringList &lower)
{
    // Words of up to three characters need not be in capitals, which lets a small "de" stand in a
    // heading, but at least one word must be. A single word outside the vocabulary is enough to
    // keep the run from being a heading.
    const QSet<QString> &particles = nameParticles();
    return std::all_of(words.begin(), words.end(), [](const QString &w) { return isCapitals(w) || w.size() <= 3; })
           && std::any_of(words.begin(), words.end(), isCapitals)
           && std::all_of(lower.begin(), lower.end(), [&particles](const QString &w) {
                  return particles.contains(w) || isInitial(w) || isVocabulary(w);
              });
}

// The word lists' verdict on the words past the lead.
bool passesWordLists(const NameLead &lead, const QStringList &lower, const QString &trimmed, bool relaxed,
                     bool placeLast)
{
    const QStringList &words = lead.words;
    // Four or more counted words are too many for a name, in both forms. Particles and initials
    // are free, so "Ludwig van der Berg" counts as two.
    const qsizetype counted = countedNameWords(lower);
    // Past the ones that lead, a title or a salutation is no name: "Honorable Mayor" is none,
    // nor "Neill Mayor" (a surname ending one line, "Mayor, City of Long Beach" the next).
    if (counted > 3 || std::any_of(lower.begin(), lower.end(), isTitleOrSalutation))
        return false;
    // A lone word is a name only when a salutation, a title or a name field's label stood
    // before it ("Dear Morrison", "Mayor Daley", "Last Name: DOE").
    if (words.size() == 1) {
        // The lead has already been cut off, so only the original text shows whether anything
        // stood before the lone word; a bare "Morrison" fails here.
        if (ecmaWords(trimmed).size() < 2)
            return false;
        return !lead.vouchedByLabel || (!lead.unvouched && !isVocabulary(lower.first()));
    }
    if (holdsLowerCaseWord(words) || readsAsHeading(words, lower) || holdsPlaceWord(words, lower, placeLast))
        return false;
    const QSet<QString> &documentWords = _documentWords();
    if (std::any_of(lower.begin(), lower.end(), [&documentWords](const QString &w) { return documentWords.contains(w); }))
        return false;
    if (relaxed) {
        const QSet<QString> &roles = _roleTitleWords();
        // isCapitalsFormHeading drops trailing marks where the exact lookup above does not, so
        // "MONTANT: BRUT:" gets past the document words and is stopped here.
        return !isCapitalsFormHeading(words, lower)
               && std::none_of(lower.begin(), lower.end(), [&roles](const QString &w) { return roles.contains(w); });
    }
    return holdsGivenNameInPlace(lower, counted);
}

// `relaxed` waives the known given name, and `placeLast` lets a place word end a run of any
// length. The empty check must precede the rest, since the later steps take the first word without
// asking.
bool judgeName(const QString &candidate, bool relaxed, bool placeLast)
{
    // Trimmed first, so a match that keeps its leading blank counts the same words as one at
    // the start of a line.
    const QString trimmed = ecmaTrimmed(candidate);
    const NameLead lead = leadOfName(trimmed);
    if (lead.words.isEmpty())
        return false;
    QStringList lower;
    lower.reserve(lead.words.size());
    for (const QString &word : lead.words)
        lower.append(word.toLower());
    return !isLabelOnly(lower) && passesWordLists(lead, lower, trimmed, relaxed, placeLast);
}

} // namespace

// Keeps the tight rule for place words in both forms, so a two-word run such as "Linda Park" is
// refused here even when "linda" is a known given name.
bool isLikelyPersonName(const QString &candidate, bool relaxed)
{
    return judgeName(candidate, relaxed, false);
}

// The looser place rule is paid for by requiring the given name in front: "Linda Park" passes if
// "linda" is known. The strict form is used throughout.
bool isLikelySignerName(const QString &candidate)
{
    return givenNameLeads(candidate) && judgeName(candidate, false, true);
}

// Exactly two words must remain after the lead, and marks after the surname are ignored, so "Linda
// Park." fits. With a reversed "Hill, Linda" the last word is "linda", which is no place surname,
// so the answer is false.
bool isGivenNameAndPlaceSurname(const QString &candidate)
{
    const QStringList words = leadOfName(ecmaTrimmed(candidate)).words;
    QString last = words.isEmpty() ? QString() : words.last().toLower();
    while (!last.isEmpty() && !last.back().isLetter())
        last.chop(1);
    if (words.size() != 2 || !placeSurnameWords().contains(last))
        return false;
    return givenNameLeads(words.first()) && judgeName(candidate, false, true);
}

} // namespace quendral
