#include "detection/card_fields.h"

#include "detection/copilot_bridge.h"
#include "detection/ecma_text.h"
#include "detection/ocr_page.h"
#include "services/ecma_regex.h"

#include <QSet>
#include <QStringList>

#include <algorithm>


using namespace Qt::StringLiterals;

namespace quendral {

namespace {

// One or more labels of the same field, in one or two languages ("NOM / SURNAME"), with a
// field number before them ("1." on a licence) and a colon after. OCR reads a card's fine
// slash as "!" or glues it on as an "l" ("Sumamel Nom"), and the card's ground before the
// label as a mark.
// A label of the second language may be a word too general to stand first ("NOME / NAME").
QRegularExpression cardLabelLine(const QString &labels, const QString &alsoAfter = {})
{
    const QString one = u"(?:"_s + labels + u")"_s;
    const QString later = alsoAfter.isEmpty() ? one : u"(?:"_s + labels + u"|"_s + alsoAfter + u")"_s;
    const QString between = u"(?:\\s*[/|!]\\s*|l?\\s+)"_s;
    return ecmaRegex(u"^[^A-Za-z0-9]*(?:\\d{1,2}[a-z]?[.)]?\\s+)?"_s + one + u"(?:"_s + between + later
                         + u")*\\s*[/|!:]?\\s*$"_s,
                     EcmaFlag::caseInsensitive);
}

const QString &surnameLabels()
{
    static const QString labels =
        uR"(su(?:rn|m)ames?|last\s+names?|family\s+names?|nom(?:\s+de\s+famille|\s+d'usage)?|apellidos?|nachname|cognome)"_s;
    return labels;
}

const QString &givenNameLabels()
{
    static const QString labels =
        uR"(given\s+names?|first\s+names?|forenames?|pr[eéÉ]noms?(?:\s*\(s\))?|nombres?|vornamen?|nome)"_s;
    return labels;
}

const QRegularExpression &nameLabelLine()
{
    static const QRegularExpression re = cardLabelLine(surnameLabels() + u'|' + givenNameLabels(), u"names?"_s);
    return re;
}

const QRegularExpression &birthLabelLine()
{
    static const QRegularExpression re = cardLabelLine(
        uR"(date\s+of\s+birth|birth\s*date|d\.?o\.?b\.?|date\s+de\s+naissance|n[eéÉ]\(?e?\)?\s+le|fecha\s+de\s+nacimiento|geburtsdatum|data\s+di\s+nascita)"_s);
    return re;
}

// The groups of labels a card prints side by side, each over its own column: a field in two
// languages is one group ("NOM / SURNAME"), a surname and the given names are two.
enum class CardLabelGroup { none, surname, givenNames, birthDate, other };

CardLabelGroup cardLabelGroupOf(const QString &text)
{
    static const QRegularExpression surname = cardLabelLine(surnameLabels());
    static const QRegularExpression given = cardLabelLine(givenNameLabels(), u"names?"_s);
    // Fields no pass reads a kind from, which share a line with a kind's label.
    static const QRegularExpression other = cardLabelLine(
        uR"((?:personal|document|card|id|identity)\s+(?:no\.?|number|nr\.?)|sex|nationality|date\s+of\s+(?:expiry|issue)|expiry\s+date|issue\s+date|place\s+of\s+birth|height|signature|issued\s+by|authority)"_s);
    if (hasHit(surname, text))
        return CardLabelGroup::surname;
    if (hasHit(given, text))
        return CardLabelGroup::givenNames;
    if (hasHit(birthLabelLine(), text))
        return CardLabelGroup::birthDate;
    return hasHit(other, text) ? CardLabelGroup::other : CardLabelGroup::none;
}

CardField fieldOfGroup(CardLabelGroup group)
{
    switch (group) {
    case CardLabelGroup::surname:
    case CardLabelGroup::givenNames:
        return CardField::name;
    case CardLabelGroup::birthDate:
        return CardField::birthDate;
    case CardLabelGroup::none:
    case CardLabelGroup::other:
        break;
    }
    return CardField::none;
}

// One label of a line that holds several side by side: its words and where it starts.
struct CardLabelCell {
    QList<int> words;
    double left = 0;
    CardLabelGroup group = CardLabelGroup::none;
};

// The line's words without the slashes that part its labels (OCR reads a fine one as "!").
QList<int> labelWordsOfLine(const OcrPage &ocr, int line)
{
    QList<int> words;
    for (int w : ocr.wordsOfLine(line)) {
        const QString text = ecmaTrimmed(ocr.words().at(w).text);
        if (!text.isEmpty() && text != u"/" && text != u"|" && text != u"!")
            words.append(w);
    }
    return words;
}

// The words split into runs each of which is a card's label, the shortest first; empty when
// no split makes every run one.
QList<CardLabelCell> splitIntoLabels(const OcrPage &ocr, const QList<int> &words, qsizetype from)
{
    constexpr qsizetype kMostLabelWords = 4;
    for (qsizetype end = from + 1; end <= std::min(words.size(), from + kMostLabelWords); ++end) {
        const QList<int> run = words.mid(from, end - from);
        const CardLabelGroup group = cardLabelGroupOf(textOfWords(ocr, run));
        if (group == CardLabelGroup::none)
            continue;
        QList<CardLabelCell> rest = end == words.size() ? QList<CardLabelCell>{} : splitIntoLabels(ocr, words, end);
        if (end == words.size() || !rest.isEmpty()) {
            rest.prepend({run, boxOfWords(ocr, run).left, group});
            return rest;
        }
    }
    return {};
}

// The labels a line holds side by side, over columns of their own: at least two groups, one of
// them a kind's. A field in two languages stays one label.
QList<CardLabelCell> labelCellsOfLine(const OcrPage &ocr, int line)
{
    constexpr qsizetype kMostWordsOfLabels = 12; // a line of running text is no card's labels
    const QList<int> words = labelWordsOfLine(ocr, line);
    if (words.size() < 2 || words.size() > kMostWordsOfLabels)
        return {};
    const QList<CardLabelCell> cells = splitIntoLabels(ocr, words, 0);
    QSet<CardLabelGroup> groups;
    bool anyKind = false;
    for (const CardLabelCell &cell : cells) {
        groups.insert(cell.group);
        anyKind = anyKind || fieldOfGroup(cell.group) != CardField::none;
    }
    return groups.size() >= 2 && anyKind ? cells : QList<CardLabelCell>{};
}

bool isCardLabelLine(const OcrPage &ocr, int line)
{
    return cardFieldOfLabel(ocr.lines().at(line).text) != CardField::none || !labelCellsOfLine(ocr, line).isEmpty();
}

// The words of the lines just under a line of labels, each in the column of the last label that
// starts left of it (a word height's give); a line of labels there holds no values.
QList<CardFieldValue> valuesUnderCells(const OcrPage &ocr, int line, const QList<CardLabelCell> &cells)
{
    const PageRect &label = ocr.lines().at(line).rect;
    const double height = label.height();
    QList<QList<int>> columns(cells.size());
    for (qsizetype l = 0; l < ocr.lines().size(); ++l) {
        const PageRect &r = ocr.lines().at(l).rect;
        if (l == line || r.top < label.top + 0.5 * height || r.top - label.bottom > height || isCardLabelLine(ocr, int(l)))
            continue;
        for (int w : ocr.wordsOfLine(int(l))) {
            const PageRect &box = ocr.words().at(w).rect;
            if (ecmaTrimmed(ocr.words().at(w).text).isEmpty() || box.right <= cells.front().left - height
                || box.left >= label.right + height)
                continue;
            qsizetype c = 0;
            while (c + 1 < cells.size() && cells.at(c + 1).left <= box.left + height / 2)
                ++c;
            columns[c].append(w);
        }
    }
    QList<CardFieldValue> values;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const QList<int> &words = columns.at(c);
        const CardField field = fieldOfGroup(cells.at(c).group);
        if (field == CardField::none || words.isEmpty())
            continue;
        const int first = ocr.words().at(words.front()).lineIndex.value_or(-1);
        values.append({field, first, words, textOfWords(ocr, words)});
    }
    return values;
}

} // namespace

CardField cardFieldOfLabel(const QString &lineText)
{
    if (hasHit(nameLabelLine(), lineText))
        return CardField::name;
    if (hasHit(birthLabelLine(), lineText))
        return CardField::birthDate;
    return CardField::none;
}

QList<CardFieldValue> cardFieldValues(const OcrPage &ocr)
{
    const QList<OcrElement> &lines = ocr.lines();
    QList<CardFieldValue> values;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (const QList<CardLabelCell> cells = labelCellsOfLine(ocr, int(k)); !cells.isEmpty()) {
            values += valuesUnderCells(ocr, int(k), cells);
            continue;
        }
        const CardField field = cardFieldOfLabel(lines.at(k).text);
        if (field == CardField::none)
            continue;
        const std::optional<int> below = CopilotBridge::_windowsLineDirectlyBelow(lines, int(k), {int(k)});
        if (!below || ecmaTrimmed(QStringView(lines.at(*below).text)).isEmpty()
            || cardFieldOfLabel(lines.at(*below).text) != CardField::none)
            continue;
        values.append({field, *below, ocr.wordsOfLine(*below), ecmaTrimmed(lines.at(*below).text)});
    }
    return values;
}

} // namespace quendral
