#include "services/ocr/layer_words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quendral {

namespace {

// Enough words read over the layer to judge it, and the share of them it must hold.
constexpr int kWordsToJudgeLayer = 20;
constexpr double kLayerConfirmedShare = 0.8;
// A layer word lies under a word read when this share of its box does.
constexpr double kUnderWordShare = 0.3;
// Shades this far from the ground around a word are its glyphs.
constexpr int kGlyphDistance = 64;

double sharedArea(const PageRect &a, const PageRect &b)
{
    const double width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

bool liesUnder(const PageRect &layerBox, const PageRect &wordBox)
{
    const double area = std::max(0.0, layerBox.width()) * std::max(0.0, layerBox.height());
    return area > 0 && sharedArea(layerBox, wordBox) >= kUnderWordShare * area;
}

PageRect unitedRect(const PageRect &a, const PageRect &b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The layer word's box fitted to the glyphs under it: the ink within the box, grown a quarter of
// its height for glyphs the font's box leaves out; the layer's box where no ink shows.
PageRect fittedToInk(const PageRect &box, const QImage &page)
{
    if (page.isNull())
        return box;
    const double grow = std::max(1.0, box.height() / 4);
    const int left = std::clamp(int(std::floor(box.left - grow)), 0, page.width());
    const int right = std::clamp(int(std::ceil(box.right + grow)), 0, page.width());
    const int top = std::clamp(int(std::floor(box.top - grow)), 0, page.height());
    const int bottom = std::clamp(int(std::ceil(box.bottom + grow)), 0, page.height());
    // The ground is the most common shade around the word, a tinted band's as well as paper's.
    std::array<int, 32> shades{};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ++shades[size_t(qGray(page.pixel(x, y)) / 8)];
    const int ground = int(std::max_element(shades.cbegin(), shades.cend()) - shades.cbegin()) * 8 + 4;
    PageRect ink{double(right), double(bottom), double(left), double(top)};
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (std::abs(qGray(page.pixel(x, y)) - ground) <= kGlyphDistance)
                continue;
            ink = {std::min(ink.left, double(x)), std::min(ink.top, double(y)), std::max(ink.right, double(x + 1)),
                   std::max(ink.bottom, double(y + 1))};
        }
    }
    return ink.right > ink.left ? ink : box;
}

// The words of a line of the result being rebuilt, in reading order.
struct LineWords {
    PageRect rect;
    QList<OcrElement> words;
};

OcrElement layerWordAsRead(const TextLayerWord &layerWord, const QImage &page)
{
    OcrElement word;
    word.text = layerWord.text;
    word.rect = fittedToInk(layerWord.rect, page);
    word.confidence = 1.0;
    return word;
}

// A PDF may set a word in pieces ("accoun" and "t" of a turned line): a piece that starts where
// the one before ends, on its line, continues its word.
void appendLayerPiece(QList<TextLayerWord> &words, const TextLayerWord &word)
{
    if (!words.isEmpty()) {
        TextLayerWord &before = words.last();
        const double gap = word.rect.left - before.rect.right;
        const double shared = std::min(word.rect.bottom, before.rect.bottom) - std::max(word.rect.top, before.rect.top);
        const bool level = shared >= 0.5 * std::min(word.rect.height(), before.rect.height());
        if (level && gap > -0.5 * before.rect.height() && gap < 0.15 * before.rect.height()) {
            before.text += word.text;
            before.rect = unitedRect(before.rect, word.rect);
            return;
        }
    }
    words.append(word);
}

QStringList textsOfLayer(const QList<TextLayerWord> &words)
{
    QStringList texts;
    for (const TextLayerWord &word : words)
        texts.append(word.text);
    return texts;
}

// The layer words no word was read over, gathered into lines: a word joins the line its middle
// lies level with, when it stands close after it.
QList<LineWords> linesOfUnreadLayer(const QList<TextLayerWord> &layer, const std::vector<bool> &taken,
                                    const QImage &page)
{
    QList<OcrElement> words;
    for (qsizetype i = 0; i < layer.size(); ++i) {
        if (!taken[size_t(i)] && !layer[i].text.trimmed().isEmpty())
            words.append(layerWordAsRead(layer[i], page));
    }
    std::sort(words.begin(), words.end(), [](const OcrElement &a, const OcrElement &b) { return a.rect.left < b.rect.left; });
    QList<LineWords> lines;
    for (const OcrElement &word : words) {
        // Level with it and near: a column beside it at the same height is a line of its own.
        const auto level = std::find_if(lines.begin(), lines.end(), [&](const LineWords &line) {
            return word.rect.centerY() >= line.rect.top && word.rect.centerY() <= line.rect.bottom &&
                   word.rect.left - line.rect.right <= 2 * word.rect.height();
        });
        if (level == lines.end()) {
            lines.append(LineWords{word.rect, {word}});
            continue;
        }
        level->rect = unitedRect(level->rect, word.rect);
        level->words.append(word);
    }
    return lines;
}

// The result of these lines: each line's text its words' joined by blanks, each word's span in it.
OcrResult resultOfLines(const QList<LineWords> &lines, const OcrResult &shape)
{
    OcrResult result;
    result.textAngle = shape.textAngle;
    result.orientationKnown = shape.orientationKnown;
    QStringList texts;
    for (const LineWords &line : lines) {
        if (line.words.isEmpty())
            continue;
        OcrElement lineElement;
        lineElement.rect = line.rect;
        for (OcrElement word : line.words) {
            if (!lineElement.text.isEmpty())
                lineElement.text += QLatin1Char(' ');
            word.lineIndex = int(result.lines.size());
            word.charStart = int(lineElement.text.size());
            lineElement.text += word.text;
            word.charEnd = int(lineElement.text.size());
            lineElement.rect = unitedRect(lineElement.rect, word.rect);
            result.words.append(word);
        }
        texts.append(lineElement.text);
        result.lines.append(lineElement);
    }
    result.fullText = texts.join(QLatin1Char('\n'));
    return result;
}

} // namespace

bool ocrConfirmsTextLayer(const QList<OcrElement> &words, const QList<TextLayerWord> &layer)
{
    int overLayer = 0;
    int confirmed = 0;
    for (const OcrElement &word : words) {
        const bool over = std::any_of(layer.cbegin(), layer.cend(),
                                      [&](const TextLayerWord &candidate) { return liesUnder(candidate.rect, word.rect); });
        if (!over)
            continue;
        ++overLayer;
        confirmed += textLayerConfirms(word, layer) ? 1 : 0;
    }
    return overLayer >= kWordsToJudgeLayer && double(confirmed) >= kLayerConfirmedShare * double(overLayer);
}

OcrResult withTextLayerWords(OcrResult ocr, const QList<TextLayerWord> &layer, const QImage &page)
{
    if (!ocrConfirmsTextLayer(ocr.words, layer))
        return ocr;
    std::vector<bool> taken(size_t(layer.size()), false);
    QList<LineWords> lines(ocr.lines.size());
    QList<LineWords> unlined;
    for (qsizetype l = 0; l < ocr.lines.size(); ++l)
        lines[l].rect = ocr.lines[l].rect;
    for (const OcrElement &word : std::as_const(ocr.words)) {
        bool overLayer = false;
        QList<TextLayerWord> under;
        for (qsizetype i = 0; i < layer.size(); ++i) {
            if (!liesUnder(layer[i].rect, word.rect))
                continue;
            overLayer = true;
            if (!taken[size_t(i)])
                appendLayerPiece(under, layer[i]);
            taken[size_t(i)] = true;
        }
        const QStringList layerText = textsOfLayer(under);
        QList<OcrElement> standIn;
        for (const TextLayerWord &piece : std::as_const(under))
            standIn.append(layerWordAsRead(piece, page));
        // A word read as the layer has it keeps its own box; one read otherwise, even only
        // without its hyphens, gives way to the layer's words, and a misreading of layer words
        // another word gave way to already is left out.
        if (!overLayer || layerText.join(QLatin1Char(' ')) == word.text || layerText.join(QString()) == word.text)
            standIn = {word};
        else if (standIn.isEmpty())
            continue;
        const bool lined = word.lineIndex && *word.lineIndex >= 0 && *word.lineIndex < lines.size();
        if (!lined)
            unlined.append(LineWords{word.rect, standIn});
        else
            lines[*word.lineIndex].words.append(standIn);
    }
    lines.append(unlined);
    lines.append(linesOfUnreadLayer(layer, taken, page));
    return resultOfLines(lines, ocr);
}

} // namespace quendral
