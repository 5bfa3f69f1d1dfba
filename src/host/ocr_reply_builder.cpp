/*
 * Turns recognised lines into the reply map in one pass: the words of all lines go into one flat
 * list, each carrying its line's index, while the line's box grows around them and its text joins
 * fullText. Every line is appended to the line list, even one without words, so a word's lineIndex
 * is also its line's position in "lines".
 */
#include "ocr_reply_builder.h"

#include <QVariantList>

#include <algorithm>

namespace quendral {

QVariantMap buildOcrReply(const QList<RecognisedLine> &lines)
{
    QString fullText;
    QVariantList wordMaps;
    QVariantList lineMaps;
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const RecognisedLine &line = lines[lineIndex];
        qsizetype searchFrom = 0;
        // The first word sets the box outright; starting from zeros would stretch each box to the
        // origin. A line without words keeps a zero box.
        bool hasBox = false;
        double left = 0, top = 0, right = 0, bottom = 0;
        for (const RecognisedWord &word : line.words) {
            // The far edges are summed in single precision, as the recogniser's own boxes are.
            const float wordRight = word.x + word.width;
            const float wordBottom = word.y + word.height;
            if (!hasBox) {
                left = word.x;
                top = word.y;
                right = wordRight;
                bottom = wordBottom;
                hasBox = true;
            } else {
                // The template argument is spelled out because the operands mix double and float,
                // which std::min cannot deduce.
                left = std::min<double>(left, word.x);
                top = std::min<double>(top, word.y);
                right = std::max<double>(right, wordRight);
                bottom = std::max<double>(bottom, wordBottom);
            }

            // Searching on from the previous word's end keeps a repeated word from matching
            // an earlier occurrence.
            const qsizetype found = line.text.indexOf(word.text, searchFrom);
            // For "to be to" the spans are 0-2, 3-5 and 6-8. A word not found in the line's text
            // is placed at the previous word's end.
            const qsizetype start = found >= 0 ? found : searchFrom;
            const qsizetype end = start + word.text.size();
            searchFrom = end;

            QVariantMap wordMap{
                {QStringLiteral("text"), word.text},
                {QStringLiteral("x"), double(word.x)},
                {QStringLiteral("y"), double(word.y)},
                {QStringLiteral("width"), double(word.width)},
                {QStringLiteral("height"), double(word.height)},
                {QStringLiteral("lineIndex"), int(lineIndex)},
                {QStringLiteral("charStart"), int(start)},
                {QStringLiteral("charEnd"), int(end)},
            };
            // A negative confidence means none was given, so the key is left out.
            if (word.confidence >= 0)
                wordMap.insert(QStringLiteral("confidence"), double(word.confidence));
            wordMaps.append(wordMap);
        }
        lineMaps.append(QVariantMap{
            {QStringLiteral("text"), line.text},
            {QStringLiteral("x"), left},
            {QStringLiteral("y"), top},
            {QStringLiteral("width"), right - left},
            {QStringLiteral("height"), bottom - top},
        });
        // Lines "a", "", "b" give "a\n\nb", but empty lines before the first text add no break.
        if (!fullText.isEmpty())
            fullText += QLatin1Char('\n');
        fullText += line.text;
    }
    return {
        {QStringLiteral("fullText"), fullText},
        {QStringLiteral("words"), wordMaps},
        {QStringLiteral("lines"), lineMaps},
    };
}

} // namespace quendral
