#pragma once

// Whether the recognition of a page can be shared out after its layout is found once: one
// engine thresholds the page and finds Tesseract's blocks and lines on the whole of it; other
// engines then read each block, or each line, over the same pixels (the thresholded image, so
// that no part is thresholded differently, or the page's own grey). The words they read are
// compared with those of the page read whole, at Tesseract's own boxes before they are fitted
// to the ink: text, box within two pixels, confidence within 0.05, and the same words in one
// line. Measured, not used: a page is read whole unless its parts read its words.

#include "host/linux/tesseract_ocr_engine.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace quendral::bench {

struct ReadWord {
    QString text;
    QRect box;
    double confidence = 0; // 0 to 1
    int line = 0;
};

// The words of what `api` last recognised, their lines numbered on from `firstLine`.
inline QList<ReadWord> wordsRecognised(tesseract::TessBaseAPI &api, int &firstLine)
{
    QList<ReadWord> words;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return words;
    int line = firstLine - 1;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            ++line;
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        char *utf8 = it->GetUTF8Text(tesseract::RIL_WORD);
        const QString text = QString::fromUtf8(utf8).trimmed();
        delete[] utf8;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        words.append({text, QRect(left, top, right - left, bottom - top), it->Confidence(tesseract::RIL_WORD) / 100.0, line});
    } while (it->Next(tesseract::RIL_WORD));
    firstLine = line + 1;
    return words;
}

// The words of the program's whole-page reading, at Tesseract's boxes in the pixels it read.
inline QList<ReadWord> wordsOfLayout(const TesseractOcrEngine::Layout &layout)
{
    QList<ReadWord> words;
    for (qsizetype l = 0; l < layout.lines.size(); ++l)
        for (qsizetype w = 0; w < layout.lines[l].words.size(); ++w)
            words.append({layout.lines[l].words[w].text, layout.words[l][w].box, layout.lines[l].words[w].confidence, int(l)});
    return words;
}

struct WordsCompared {
    int same = 0;
    int otherText = 0;       // no word of that text near the place
    int otherBox = 0;        // the text, its box more than two pixels away
    int otherConfidence = 0; // text and box, confidence further than 0.05
    int otherLine = 0;       // read in a line with words of another of the whole page's lines
    int extra = 0;           // read in parts only
    QStringList examples;
    bool identical() const { return otherText + otherBox + otherConfidence + otherLine + extra == 0; }
};

inline WordsCompared compareWords(const QList<ReadWord> &whole, const QList<ReadWord> &parts)
{
    WordsCompared result;
    std::vector<bool> taken(size_t(parts.size()));
    std::map<int, int> lineOfWhole, lineOfParts; // each line's counterpart, by its first word matched
    const auto near = [](const QRect &a, const QRect &b, int by) {
        return std::abs(a.left() - b.left()) <= by && std::abs(a.top() - b.top()) <= by && std::abs(a.right() - b.right()) <= by
               && std::abs(a.bottom() - b.bottom()) <= by;
    };
    const auto note = [&result](const QString &what) {
        if (result.examples.size() < 4)
            result.examples << what;
    };
    for (const ReadWord &word : whole) {
        qsizetype match = -1;
        for (int by : {2, 40}) {
            for (qsizetype i = 0; i < parts.size() && match < 0; ++i)
                if (!taken[size_t(i)] && parts[i].text == word.text && near(parts[i].box, word.box, by))
                    match = i;
            if (match >= 0)
                break;
        }
        if (match < 0) {
            ++result.otherText;
            note(QStringLiteral("\"%1\" not read").arg(word.text));
            continue;
        }
        taken[size_t(match)] = true;
        const ReadWord &other = parts[match];
        const auto [wholeLine, newWhole] = lineOfWhole.emplace(word.line, other.line);
        const auto [partsLine, newParts] = lineOfParts.emplace(other.line, word.line);
        if (!near(other.box, word.box, 2)) {
            ++result.otherBox;
            note(QStringLiteral("\"%1\" boxed %2,%3 %4x%5, not %6,%7 %8x%9")
                     .arg(word.text)
                     .arg(other.box.x()).arg(other.box.y()).arg(other.box.width()).arg(other.box.height())
                     .arg(word.box.x()).arg(word.box.y()).arg(word.box.width()).arg(word.box.height()));
        } else if (std::abs(other.confidence - word.confidence) > 0.05) {
            ++result.otherConfidence;
            note(QStringLiteral("\"%1\" confidence %2, not %3").arg(word.text).arg(other.confidence, 0, 'f', 2).arg(word.confidence, 0, 'f', 2));
        } else if (wholeLine->second != other.line || partsLine->second != word.line) {
            ++result.otherLine;
            note(QStringLiteral("\"%1\" in another line").arg(word.text));
        } else {
            ++result.same;
        }
        (void)newWhole;
        (void)newParts;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (taken[size_t(i)])
            continue;
        ++result.extra;
        note(QStringLiteral("\"%1\" read only in parts").arg(parts[i].text));
    }
    return result;
}

// Tesseract's blocks and lines as it finds them on the whole page, and its thresholded image.
struct PageLayout {
    std::vector<QRect> blocks; // of text
    std::vector<QRect> lines;
    Pix *binary = nullptr;
    PageLayout() = default;
    PageLayout(const PageLayout &) = delete;
    PageLayout &operator=(const PageLayout &) = delete;
    ~PageLayout() { pixDestroy(&binary); }
};

inline void setPagePixels(tesseract::TessBaseAPI &api, const QImage &pixels)
{
    const int bytesPerPixel = pixels.format() == QImage::Format_Grayscale8 ? 1 : 3;
    api.SetImage(pixels.constBits(), pixels.width(), pixels.height(), bytesPerPixel, int(pixels.bytesPerLine()));
    api.SetSourceResolution(300);
}

inline void findLayout(tesseract::TessBaseAPI &api, const QImage &pixels, PageLayout &layout)
{
    api.SetPageSegMode(tesseract::PSM_AUTO);
    setPagePixels(api, pixels);
    const std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    layout.binary = api.GetThresholdedImage();
    if (!it)
        return;
    const auto boxOf = [&it](tesseract::PageIteratorLevel level) {
        int left = 0, top = 0, right = 0, bottom = 0;
        it->BoundingBox(level, &left, &top, &right, &bottom);
        return QRect(left, top, right - left, bottom - top);
    };
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK) && PTIsTextType(it->BlockType()))
            layout.blocks.push_back(boxOf(tesseract::RIL_BLOCK));
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) && PTIsTextType(it->BlockType()))
            layout.lines.push_back(boxOf(tesseract::RIL_TEXTLINE));
    } while (it->Next(tesseract::RIL_TEXTLINE));
}

enum class SharedOut { blocksOfThresholded, blocksOfGrey, linesOfGrey };

// The words of every region read apart by `reader`, over the thresholded image or the grey.
inline QList<ReadWord> readRegions(tesseract::TessBaseAPI &reader, const QImage &pixels, const PageLayout &layout,
                                   SharedOut how)
{
    const bool lines = how == SharedOut::linesOfGrey;
    reader.SetPageSegMode(lines ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_BLOCK);
    if (how == SharedOut::blocksOfThresholded) {
        reader.SetImage(layout.binary);
        reader.SetSourceResolution(300);
    } else {
        setPagePixels(reader, pixels);
    }
    QList<ReadWord> words;
    int line = 0;
    for (const QRect &region : lines ? layout.lines : layout.blocks) {
        reader.SetRectangle(region.x(), region.y(), region.width(), region.height());
        if (reader.Recognize(nullptr) != 0)
            continue;
        words += wordsRecognised(reader, line);
    }
    reader.Clear();
    return words;
}

inline const char *nameOf(SharedOut how)
{
    switch (how) {
    case SharedOut::blocksOfThresholded:
        return "blocks over the thresholded image";
    case SharedOut::blocksOfGrey:
        return "blocks over the grey";
    case SharedOut::linesOfGrey:
        return "lines one by one";
    }
    return "";
}

// Prints, for each way of sharing the page out, how many of the whole page's words its parts
// read the same; true when every way reads them all the same.
inline bool compareSharedOut(TesseractOcrEngine &engine, tesseract::TessBaseAPI &layoutEngine, tesseract::TessBaseAPI &reader,
                             const QString &name, const QImage &page)
{
    const TesseractOcrEngine::Layout whole = engine.recogniseLayout(page);
    const QList<ReadWord> wholeWords = wordsOfLayout(whole);
    PageLayout layout;
    findLayout(layoutEngine, whole.pixels, layout);
    layoutEngine.Clear();
    std::printf("%s: %dx%d read, %zu blocks of text, %zu lines, %lld words whole\n", qPrintable(name), whole.pixels.width(),
                whole.pixels.height(), layout.blocks.size(), layout.lines.size(), qlonglong(wholeWords.size()));
    bool all = true;
    for (const SharedOut how : {SharedOut::blocksOfThresholded, SharedOut::blocksOfGrey, SharedOut::linesOfGrey}) {
        const WordsCompared c = compareWords(wholeWords, readRegions(reader, whole.pixels, layout, how));
        all = all && c.identical();
        std::printf("  %s: %d the same; %d not read, %d boxed otherwise, %d of other confidence, %d in other lines, "
                    "%d more\n",
                    nameOf(how), c.same, c.otherText, c.otherBox, c.otherConfidence, c.otherLine, c.extra);
        for (const QString &example : c.examples)
            std::printf("    %s\n", qPrintable(example));
    }
    return all;
}

} // namespace quendral::bench
