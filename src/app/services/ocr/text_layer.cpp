#include "services/ocr/text_layer.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace quendral {

namespace {

// Lower case, letters and digits only, without accents, with the glyphs OCR confuses made one.
// `accented`, when given, is set to where the text held a letter with an accent or of no
// ASCII form.
QString layerFolded(const QString &text, std::vector<bool> *accented = nullptr)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isLetterOrNumber())
            continue;
        const QString bare = QString(c).normalized(QString::NormalizationForm_D);
        const QChar lower = bare.at(0).toLower();
        out += lower == u'o' ? u'0' : lower == u'l' || lower == u'i' ? u'1' : lower;
        if (accented)
            accented->push_back(bare.size() > 1 || lower.unicode() > 127);
    }
    return out;
}

// The layer's text as OCR may read it: an accented letter, which an English model reads as
// one or two other glyphs ("impdt" of "impôt", "reé" of "ré"), stands for any one or two;
// every other letter and digit must be there as it is.
bool readsAs(const QString &read, const QString &layerText)
{
    std::vector<bool> accented;
    const QString layer = layerFolded(layerText, &accented);
    if (layer.isEmpty())
        return false;
    if (std::find(accented.cbegin(), accented.cend(), true) == accented.cend())
        return layer == read;
    QString pattern = QStringLiteral("\\A");
    for (qsizetype i = 0; i < layer.size(); ++i)
        pattern += accented[size_t(i)] ? QStringLiteral(".{1,2}") : QRegularExpression::escape(layer.mid(i, 1));
    return QRegularExpression(pattern + QStringLiteral("\\z")).match(read).hasMatch();
}

double overlapArea(const PageRect &a, const PageRect &b)
{
    const double width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

double layerBoxArea(const PageRect &r)
{
    return std::max(0.0, r.width()) * std::max(0.0, r.height());
}

// The layer word and the word read cover most of the smaller of them.
bool samePlace(const PageRect &read, const PageRect &layer)
{
    const double smaller = std::min(layerBoxArea(read), layerBoxArea(layer));
    return smaller > 0 && overlapArea(read, layer) >= 0.5 * smaller;
}

// `read` stands in the longer layer word where its letters do: its letters' share of the layer
// word's width, from the same offset, overlaps the word's box by half of either.
bool partAtItsPlace(const QString &read, const PageRect &box, const QString &layerText, const PageRect &layer)
{
    const double perLetter = layer.width() / double(layerText.size());
    for (qsizetype at = layerText.indexOf(read); at >= 0; at = layerText.indexOf(read, at + 1)) {
        const double left = layer.left + perLetter * double(at);
        const double right = left + perLetter * double(read.size());
        const double shared = std::min(right, box.right) - std::max(left, box.left);
        if (shared >= 0.5 * std::max(right - left, box.width()))
            return true;
    }
    return false;
}

} // namespace

bool textLayerConfirms(const OcrElement &word, const QList<TextLayerWord> &layer)
{
    const QString read = layerFolded(word.text);
    const PageRect &box = word.rect;
    // Marks alone ("****" of a masked number) only as they stand, glyph for glyph.
    if (read.isEmpty()) {
        const QString marks = word.text.trimmed();
        return !marks.isEmpty() && std::any_of(layer.cbegin(), layer.cend(), [&](const TextLayerWord &candidate) {
            return candidate.text.trimmed() == marks && samePlace(box, candidate.rect);
        });
    }
    const double grow = std::max(1.0, box.height() / 4);
    QString joined;
    for (const TextLayerWord &candidate : layer) {
        const PageRect &place = candidate.rect;
        if (overlapArea(box, place) <= 0)
            continue;
        if (samePlace(box, place) && readsAs(read, candidate.text))
            return true;
        const QString text = layerFolded(candidate.text);
        if (text.size() > read.size() && read.size() >= 3 && partAtItsPlace(read, box, text, place))
            return true;
        if (place.centerX() >= box.left - grow && place.centerX() <= box.right + grow && place.centerY() >= box.top - grow &&
            place.centerY() <= box.bottom + grow)
            joined += candidate.text + QLatin1Char(' ');
    }
    return readsAs(read, joined);
}

} // namespace quendral
