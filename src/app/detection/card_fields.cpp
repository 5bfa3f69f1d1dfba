#include "detection/card_fields.h"

#include "detection/copilot_bridge.h"
#include "detection/ecma_text.h"
#include "detection/ocr_page.h"
#include "services/ecma_regex.h"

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

const QRegularExpression &nameLabelLine()
{
    static const QRegularExpression re = cardLabelLine(
        uR"(su(?:rn|m)ames?|last\s+names?|family\s+names?|given\s+names?|first\s+names?|forenames?|nom(?:\s+de\s+famille|\s+d'usage)?|pr[eéÉ]noms?(?:\s*\(s\))?|apellidos?|nombres?|nachname|vornamen?|cognome|nome)"_s,
        u"names?"_s);
    return re;
}

const QRegularExpression &birthLabelLine()
{
    static const QRegularExpression re = cardLabelLine(
        uR"(date\s+of\s+birth|birth\s*date|d\.?o\.?b\.?|date\s+de\s+naissance|n[eéÉ]\(?e?\)?\s+le|fecha\s+de\s+nacimiento|geburtsdatum|data\s+di\s+nascita)"_s);
    return re;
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

QList<CardFieldValue> cardFieldValues(const QList<OcrElement> &lines)
{
    QList<CardFieldValue> values;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const CardField field = cardFieldOfLabel(lines.at(k).text);
        if (field == CardField::none)
            continue;
        const std::optional<int> below = CopilotBridge::_windowsLineDirectlyBelow(lines, int(k), {int(k)});
        if (!below || ecmaTrimmed(QStringView(lines.at(*below).text)).isEmpty()
            || cardFieldOfLabel(lines.at(*below).text) != CardField::none)
            continue;
        values.append({field, *below});
    }
    return values;
}

} // namespace quendral
