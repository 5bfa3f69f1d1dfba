// An identity card's date of birth under its label ("DATE OF BIRTH" above "12 MAR 1984"),
// which the date patterns do not read.
#include "detection/card_fields.h"
#include "detection/copilot_bridge.h"
#include "detection/ecma_text.h"
#include "detection/ocr_page.h"

namespace quendral {

namespace {

constexpr qsizetype kMostDateWords = 4; // "12 MAR 1984", "12 / 03 / 1984"

// A value line that reads as a date: a few words, with digits.
bool readsAsCardDate(const QString &text)
{
    QStringList words = ecmaSplitOnWhiteSpace(ecmaTrimmed(text));
    words.removeAll(QString());
    return !words.isEmpty() && words.size() <= kMostDateWords && containsAsciiDigit(text);
}

} // namespace

int CopilotBridge::_createCardDateRects(const RedactionIntent &intent, MatchedTexts &matchedTexts, int page)
{
    if (page < 0 || page >= m_pages.size())
        return 0;
    const OcrPage ocr(m_pages.at(page).words, pageLines(page));
    QList<FoundRect> found;
    for (const CardFieldValue &value : cardFieldValues(ocr)) {
        if (value.field != CardField::birthDate || !readsAsCardDate(value.text))
            continue;
        for (int w : value.words) {
            const OcrElement &word = ocr.words().at(w);
            if (!ecmaTrimmed(QStringView(word.text)).isEmpty())
                found.append(FoundRect{word.rect, word.text});
        }
    }
    if (found.isEmpty())
        return 0;
    QStringList placedTexts;
    const int placed = placeFoundRects(page, found, _tallyCategory(intent), &placedTexts);
    for (const QString &text : std::as_const(placedTexts))
        matchedTexts.insert(ecmaTrimmed(text));
    return placed;
}

} // namespace quendral
