#include "services/ocr/word_shape.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>

namespace quendral {

namespace {

constexpr std::array<std::uint64_t, (28 * 28 * 28 * 28 + 63) / 64> kLetterQuadgrams{
#include "services/ocr/letter_quadgrams_data.inc"
};

// Two-letter words and the abbreviations of forms, cards and addresses (US states among them).
const QSet<QString> &twoLetterWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const QString &w : QStringLiteral(
                 "am an as at be by do go he hi if in is it me my no of oh ok on or ox so to up us we "
                 "al ak az ar ca co ct de fl ga ia id il ks ky la ma md mi mn mo ms mt nc nd ne nh nj nm nv ny "
                 "pa pr ri sc sd tn tx ut va vt wa wi wv wy dc dl fn ln nr jr sr dr mr st rd po rx pc pm cc tv rs")
                                    .split(QLatin1Char(' ')))
            set.insert(w);
        return set;
    }();
    return words;
}

// Words of forms, cards and addresses whose letters stand in no order of the word lists.
const QSet<QString> &formWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const QString &w : QStringLiteral("ssn dob dln ytd hgt wgt exp pcn pmb llc hwy blvd www withheld hsa fsa eft ppo "
                                               "hmo npi mrn http https gov edu attn etc")
                                    .split(QLatin1Char(' ')))
            set.insert(w);
        return set;
    }();
    return words;
}

// An identifier's digits stand in runs at least this long.
constexpr qsizetype kIdentifierDigits = 3;

int quadgramIndex(const std::array<int, 4> &symbols)
{
    return ((symbols[0] * 28 + symbols[1]) * 28 + symbols[2]) * 28 + symbols[3];
}

// A run of letters a-z: how many of its runs of four (with the word's two ends) no entry of the
// word lists holds twice. A few may be missed in a long word (a rare inflection), more in a
// capitalised one (a surname).
bool lettersInPlausibleOrder(const QString &letters, bool capitalised)
{
    constexpr int before = 26;
    constexpr int after = 27;
    std::array<int, 4> window{before, before, before, 0};
    int misses = 0;
    for (qsizetype i = 0; i <= letters.size(); ++i) {
        window[3] = i < letters.size() ? letters[i].unicode() - u'a' : after;
        const int run = quadgramIndex(window);
        if (!((kLetterQuadgrams[size_t(run) / 64] >> (run % 64)) & 1))
            ++misses;
        window = {window[1], window[2], window[3], 0};
    }
    // Surnames stand in the word lists far less than words do.
    return misses <= int(letters.size() + 1) / (capitalised ? 3 : 6);
}

bool isAsciiLetters(const QString &part)
{
    for (const QChar c : part)
        if (c < u'a' || c > u'z')
            return false;
    return true;
}

// One part of letters only, lower-cased, without accents.
bool readsAsWord(const QString &part, bool capitalised)
{
    if (part.size() == 1)
        return true; // an initial, "a", "I": too little ink to matter either way
    // Letters of other scripts are not judged.
    if (!isAsciiLetters(part))
        return true;
    if (part.size() == 2)
        return twoLetterWords().contains(part);
    return formWords().contains(part) || lettersInPlausibleOrder(part, capitalised);
}

// A run of letters and digits in a word that holds digits: digits, a few letters before them
// ("H441", "XHW418820557") or after ("12a", "2nd"), a word run on into its number
// ("Building26"), or an identifier whose digits stand in runs ("U63090DL2012PTC231770"). A few
// letters and digits in turn ("5b5b") are a misreading.
bool readsAsValuePart(const QString &part)
{
    qsizetype lead = 0;
    while (lead < part.size() && part[lead].isLetter())
        ++lead;
    qsizetype digitsEnd = lead;
    while (digitsEnd < part.size() && part[digitsEnd].isDigit())
        ++digitsEnd;
    if (digitsEnd == lead) // letters only
        return part.size() <= 3 || readsAsWord(part, true);
    qsizetype longestDigits = 0;
    for (qsizetype i = 0, run = 0; i < part.size(); ++i) {
        run = part[i].isDigit() ? run + 1 : 0;
        longestDigits = std::max(longestDigits, run);
    }
    if (longestDigits >= kIdentifierDigits)
        return true;
    const bool lettersAfter = std::any_of(part.cbegin() + digitsEnd, part.cend(), [](QChar c) { return c.isLetter(); });
    const bool digitsAfter = std::any_of(part.cbegin() + digitsEnd, part.cend(), [](QChar c) { return c.isDigit(); });
    if (digitsAfter)
        return false;
    const qsizetype trail = part.size() - digitsEnd;
    if (lead > 3 && !lettersAfter)
        return readsAsWord(part.left(lead), true);
    return lead <= 3 && trail <= 2 && !(lead > 0 && trail > 0);
}

QString folded(const QString &text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

} // namespace

bool readsAsWordOrValue(const QString &text)
{
    const auto firstLetter = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
    const bool capitalised = firstLetter != text.cend() && firstLetter->isUpper();
    const QString word = folded(text);
    qsizetype first = 0;
    qsizetype last = word.size();
    while (first < last && !word[first].isLetterOrNumber())
        ++first;
    while (last > first && !word[last - 1].isLetterOrNumber())
        --last;
    const QString core = word.mid(first, last - first);
    if (core.isEmpty())
        return false;
    if (core.contains(u'@'))
        return core.indexOf(u'@') > 0 && core.indexOf(u'.', core.indexOf(u'@')) > core.indexOf(u'@') + 1;
    const bool holdsDigits = std::any_of(core.cbegin(), core.cend(), [](QChar c) { return c.isDigit(); });
    // Parts between the marks that join them: "412-58-3907", "1,502.37", "o'neil", "w-2".
    const QStringList parts = core.split(QRegularExpression(QStringLiteral("[^\\w]|_")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (holdsDigits ? !readsAsValuePart(part) : !readsAsWord(part, capitalised))
            return false;
    }
    return !parts.isEmpty();
}

} // namespace quendral
