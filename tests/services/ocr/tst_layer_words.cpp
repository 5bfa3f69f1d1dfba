#include "tst_layer_words.h"

#include "text_layer_metatype.h"
#include "services/ocr/layer_words.h"
#include "services/ocr/page_reading.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quendral;


namespace {

// A page of lines of print, its text layer (the font's boxes, ascender to descender) and what
// OCR read: the same words, boxed to their ink, except where `misread` says otherwise.
struct PrintedPage {
    QImage image;
    QList<TextLayerWord> layer;
    OcrResult ocr;
};

const QStringList kPrintedLines{
    QStringLiteral("Form of the taxpayer filed with this office each year"),
    QStringLiteral("Name of the person who signs the return below here"),
    QStringLiteral("Address of the home where the person lives today now"),
    QStringLiteral("Line (1) 123-45-6789"),
};

PrintedPage printedPage(const QHash<QString, QString> &misread, const QStringList &unlayered = {})
{
    PrintedPage page;
    page.image = QImage(850, 1100, QImage::Format_Grayscale8);
    page.image.fill(255);
    QPainter painter(&page.image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QStringList lines = kPrintedLines + unlayered;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const int baseline = 100 + int(l) * 60;
        double x = 40;
        OcrElement line;
        for (const QString &text : lines[l].split(QLatin1Char(' '))) {
            painter.drawText(QPointF(x, baseline), text);
            const QRect ink = metrics.tightBoundingRect(text).translated(int(x), baseline);
            const PageRect font{x, double(baseline - metrics.ascent()), x + metrics.horizontalAdvance(text),
                                double(baseline + metrics.descent())};
            x += metrics.horizontalAdvance(text + QLatin1Char(' '));
            if (l >= kPrintedLines.size())
                continue; // drawn, but neither in the layer nor read
            page.layer.append({text, font});
            OcrElement word;
            word.text = misread.value(text, text);
            word.rect = PageRect{double(ink.left()), double(ink.top()), double(ink.right() + 1), double(ink.bottom() + 1)};
            word.confidence = misread.contains(text) ? 0.5 : 0.95;
            word.lineIndex = int(page.ocr.lines.size());
            word.charStart = int(line.text.size() + (line.text.isEmpty() ? 0 : 1));
            line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word.text;
            word.charEnd = int(line.text.size());
            page.ocr.words.append(word);
        }
        if (!line.text.isEmpty())
            page.ocr.lines.append(line);
    }
    return page;
}

const QHash<QString, QString> kMisread{{QStringLiteral("(1)"), QStringLiteral("©")},
                                       {QStringLiteral("123-45-6789"), QStringLiteral("123-45-67B9")}};

QString readingOf(const PageReading &reading)
{
    return QStringLiteral("read %1, unread %2").arg(reading.readInk).arg(reading.unreadInk);
}

QStringList textsOfRead(const QList<OcrElement> &words)
{
    QStringList texts;
    for (const OcrElement &word : words)
        texts.append(word.text);
    return texts;
}

} // namespace

// OCR read the page's layer word for word but for a bracketed number and an SSN: the layer's
// words stand in for them, with spans in their line's text, boxes over their glyphs, and the
// page is read whole.
void LayerWordsTest::confirmedLayerStandsForMisreadWords()
{
    const PrintedPage page = printedPage(kMisread);
    const PageReading before = measurePageReading(page.image, page.ocr.words, page.layer);
    QVERIFY2(before.hasUnreadInk(), qPrintable(readingOf(before)));

    const OcrResult adopted = withTextLayerWords(page.ocr, page.layer, page.image);
    QCOMPARE(adopted.lines.size(), page.ocr.lines.size());
    QCOMPARE(adopted.lines.last().text, QStringLiteral("Line (1) 123-45-6789"));
    QVERIFY(adopted.fullText.endsWith(QStringLiteral("\nLine (1) 123-45-6789")));
    const OcrElement &ssn = adopted.words.last();
    QCOMPARE(ssn.text, QStringLiteral("123-45-6789"));
    QCOMPARE(adopted.lines[*ssn.lineIndex].text.mid(*ssn.charStart, *ssn.charEnd - *ssn.charStart), ssn.text);
    // The box holds every dark pixel of the SSN's glyphs, and no more than the font's box.
    const PageRect &font = page.layer.last().rect;
    for (int y = int(font.top) - 6; y < int(font.bottom) + 6; ++y) {
        for (int x = int(font.left) - 6; x < int(font.right) + 6; ++x) {
            if (qGray(page.image.pixel(x, y)) < 128)
                QVERIFY2(x >= ssn.rect.left && x < ssn.rect.right && y >= ssn.rect.top && y < ssn.rect.bottom,
                         qPrintable(QStringLiteral("glyph pixel %1,%2 outside the box").arg(x).arg(y)));
        }
    }
    QVERIFY(ssn.rect.width() <= font.width() + 1);
    const PageReading after = measurePageReading(page.image, adopted.words, page.layer);
    QVERIFY2(!after.hasUnreadInk(), qPrintable(readingOf(after)));
}

void LayerWordsTest::unconfirmedLayerChangesNothing_data()
{
    QTest::addColumn<QString>("wrongText");
    // A scan's own OCR layer, misread word for word, and the invisible text of another page.
    QTest::newRow("a misread layer") << QStringLiteral("Forn 0f tbe taxpaycr fi1ed");
    QTest::newRow("another page's text") << QStringLiteral("Invoice total due upon receipt");
}

// A layer the picture does not show is no evidence: the words stay as read, the doubt stays.
void LayerWordsTest::unconfirmedLayerChangesNothing()
{
    QFETCH(QString, wrongText);
    PrintedPage page = printedPage(kMisread);
    const QStringList wrong = wrongText.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < page.layer.size(); ++i)
        page.layer[i].text = wrong[i % wrong.size()];
    QVERIFY(!ocrConfirmsTextLayer(page.ocr.words, page.layer));
    const OcrResult adopted = withTextLayerWords(page.ocr, page.layer, page.image);
    QCOMPARE(textsOfRead(adopted.words), textsOfRead(page.ocr.words));
    QCOMPARE(adopted.fullText, page.ocr.fullText);
    const PageReading reading = measurePageReading(page.image, adopted.words, page.layer);
    QVERIFY2(reading.hasUnreadInk(), qPrintable(readingOf(reading)));
}

// Writing that neither the layer nor OCR holds (drawn as a picture) is still unread on a page
// whose layer OCR confirms; the page without it is read whole.
void LayerWordsTest::inkNoWordCoversStaysUnread()
{
    const PrintedPage page = printedPage(kMisread, {QStringLiteral("Sealed and stamped by the county clerk office")});
    const OcrResult adopted = withTextLayerWords(page.ocr, page.layer, page.image);
    QVERIFY(textsOfRead(adopted.words).contains(QStringLiteral("123-45-6789")));
    const PageReading reading = measurePageReading(page.image, adopted.words, page.layer);
    QVERIFY2(reading.hasUnreadInk(), qPrintable(readingOf(reading)));
}

// A PDF may set a word in pieces: read whole, the word stays as read; misread, the pieces stand
// for it as one word, so a value is not parted from its label or its own digits.
void LayerWordsTest::wordSetInPiecesStaysOneWord()
{
    PrintedPage page = printedPage({{QStringLiteral("123-45-6789"), QStringLiteral("123456789")}});
    const auto split = [&page](qsizetype at, qsizetype letters) {
        TextLayerWord &whole = page.layer[at];
        const double middle = whole.rect.left + whole.rect.width() * double(letters) / double(whole.text.size());
        const TextLayerWord rest{whole.text.mid(letters), PageRect{middle, whole.rect.top, whole.rect.right, whole.rect.bottom}};
        whole.text.truncate(letters);
        whole.rect.right = middle;
        page.layer.insert(at + 1, rest);
    };
    split(page.layer.size() - 1, 7); // "123-45-" and "6789"
    split(0, 3);                     // "For" and "m"
    const OcrResult adopted = withTextLayerWords(page.ocr, page.layer, page.image);
    const QStringList texts = textsOfRead(adopted.words);
    QCOMPARE(texts.first(), QStringLiteral("Form"));
    QCOMPARE(adopted.words.first().rect, page.ocr.words.first().rect);
    QCOMPARE(texts.last(), QStringLiteral("123-45-6789"));
    QCOMPARE(texts.size(), page.ocr.words.size());
}
