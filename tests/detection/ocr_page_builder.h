#pragma once

#include "services/ocr/ocr_result.h"

#include <QList>
#include <QString>

// Small OCR pages for the matching tests: each line is laid out from its text, every blank
// separating two words, 10 pixels per character, with the words' spans in the line's text.
class OcrPageBuilder {
public:
    static constexpr double charWidth = 10;

    // A line at (x, y); returns its index.
    int line(const QString &text, double y, double x = 100, double height = 20)
    {
        const int index = int(lines.size());
        quendral::OcrElement line;
        line.text = text;
        line.rect = {x, y, x + charWidth * double(text.size()), y + height};
        lines.append(line);
        qsizetype i = 0;
        while (i < text.size()) {
            if (text.at(i) == u' ') {
                ++i;
                continue;
            }
            qsizetype end = text.indexOf(u' ', i);
            if (end < 0)
                end = text.size();
            quendral::OcrElement word;
            word.text = text.sliced(i, end - i);
            word.rect = {x + charWidth * double(i), y, x + charWidth * double(end), y + height};
            word.lineIndex = index;
            word.charStart = int(i);
            word.charEnd = int(end);
            words.append(word);
            i = end;
        }
        return index;
    }

    // A word that belongs to no line.
    void looseWord(const QString &text, const quendral::PageRect &rect)
    {
        quendral::OcrElement word;
        word.text = text;
        word.rect = rect;
        words.append(word);
    }

    const quendral::OcrElement *word(const QString &text) const
    {
        for (const quendral::OcrElement &w : words) {
            if (w.text == text)
                return &w;
        }
        return nullptr;
    }

    void dropSpans()
    {
        for (quendral::OcrElement &w : words) {
            w.charStart.reset();
            w.charEnd.reset();
        }
    }

    QList<quendral::OcrElement> words;
    QList<quendral::OcrElement> lines;
};
