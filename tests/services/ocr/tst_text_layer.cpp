/*
 * Checks how words of a page's text layer back up an OCR word that is unsure of itself. The first
 * table gives one word and a layer to textLayerConfirms, which has to weigh both the text and the
 * place. The second test draws an ID on a blank page and passes image, word and layer to
 * measurePageReading, so that the layer decides whether the ink counts as read. Both tests get
 * their word from unsureWord.
 */
#include "tst_text_layer.h"

#include "text_layer_metatype.h"
#include "services/ocr/page_reading.h"
#include "services/ocr/text_layer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quendral;


namespace {

// The confidence is the same 0.48 in both tests, so a row's outcome can turn only on text, box and
// layer.
OcrElement unsureWord(const QString &text, const PageRect &rect)
{
    OcrElement word;
    word.text = text;
    word.rect = rect;
    word.confidence = 0.48;
    return word;
}

// The layer's boxes run from ascender to descender, a little wider than the ink OCR boxes.
const PageRect kIdInk{200, 100, 560, 124};
// Reaches 4 past the ink at left and right and 6 above and below: 196 to 564 around 200 to 560,
// and 94 to 130 around 100 to 124.
const PageRect kIdLayer{196, 94, 564, 130};

} // namespace

void TextLayerTest::layerConfirmsTheTextAtItsPlace_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<PageRect>("box");
    QTest::addColumn<QList<TextLayerWord>>("layer");
    QTest::addColumn<bool>("confirms");
    const auto at = [](const QString &text, const PageRect &rect) { return QList<TextLayerWord>{{text, rect}}; };
    QTest::newRow("the ID the layer holds, O read for 0") << "O6AABCO6063D1ZQ" << kIdInk << at("06AABCO6063D1ZQ", kIdLayer) << true;
    // Only the last character differs, R for Q. Unlike O for 0 in the row above, that pair must
    // not pass as the same glyph.
    QTest::newRow("an ID one digit off the layer's") << "06AABCO6063D1ZR" << kIdInk << at("06AABCO6063D1ZQ", kIdLayer) << false;
    // The same text, but the layer's box starts at y 300 while the ink ends at 124, so the two
    // never meet.
    QTest::newRow("the layer's text at another place")
        << "06AABCO6063D1ZQ" << kIdInk << at("06AABCO6063D1ZQ", PageRect{196, 300, 564, 336}) << false;
    QTest::newRow("a scan's misread layer under a word read right") << "The" << PageRect{200, 100, 250, 124}
                                                                    << at("Tbe", PageRect{198, 96, 252, 128}) << false;
    QTest::newRow("an accented letter read as another") << "impdt" << PageRect{200, 100, 290, 124}
                                                        << at("impôt", PageRect{198, 96, 292, 128}) << true;
    // Four letters against five: an accented letter may be read as another one, but it has to be
    // there.
    QTest::newRow("an accented word missing a letter") << "impt" << PageRect{200, 100, 290, 124}
                                                       << at("impôt", PageRect{198, 96, 292, 128}) << false;
    // The layer's boxes leave a gap from 300 to 312, and the reading has no space there; the two
    // words together must still cover it.
    QTest::newRow("two layer words read as one")
        << "Khand,Gomti" << PageRect{200, 100, 420, 124}
        << QList<TextLayerWord>{{"Khand,", PageRect{198, 96, 300, 128}}, {"Gomti", PageRect{312, 96, 422, 128}}} << true;
    // Nine characters over 210 pixels take about 23 each, so the last four begin near 317, which
    // suits a box of 330 to 410.
    QTest::newRow("a part of a longer layer word at its place") << "John" << PageRect{330, 100, 410, 124}
                                                                << at("Name:John", PageRect{200, 96, 410, 128}) << true;
    // The box of 200 to 280 lies over the first letters of the layer word, where other text
    // stands.
    QTest::newRow("a part of a longer layer word at another place in it")
        << "John" << PageRect{200, 100, 280, 124} << at("Name:John", PageRect{200, 96, 410, 128}) << false;
    QTest::newRow("masked digits glyph for glyph") << "****" << PageRect{200, 100, 280, 124}
                                                   << at("****", PageRect{198, 96, 282, 128}) << true;
    QTest::newRow("masked digits miscounted") << "***" << PageRect{200, 100, 280, 124}
                                              << at("****", PageRect{198, 96, 282, 128}) << false;
    QTest::newRow("no layer, as of an image") << "06AABCO6063D1ZQ" << kIdInk << QList<TextLayerWord>{} << false;
}

void TextLayerTest::layerConfirmsTheTextAtItsPlace()
{
    QFETCH(QString, read);
    QFETCH(PageRect, box);
    QFETCH(QList<TextLayerWord>, layer);
    QFETCH(bool, confirms);
    QCOMPARE(textLayerConfirms(unsureWord(read, box), layer), confirms);
}

void TextLayerTest::unsureIdVouchesOnlyWhereTheLayerHoldsIt_data()
{
    QTest::addColumn<QList<TextLayerWord>>("layer");
    QTest::addColumn<bool>("unread");
    QTest::newRow("no layer: the unsure reading leaves its ink unread") << QList<TextLayerWord>{} << true;
    QTest::newRow("the layer holds the ID there: read") << QList<TextLayerWord>{{"33AAACG1234F1Z5", kIdLayer}} << false;
    // One differing last character, 6 for 5, in the right place leaves the ink unread, just as
    // having no layer does.
    QTest::newRow("the layer holds another ID there: unread")
        << QList<TextLayerWord>{{"33AAACG1234F1Z6", kIdLayer}} << true;
}

// A GSTIN that OCR read unsure of itself, alone on a page: the layer's word is evidence for the
// reading only when it says the same.
void TextLayerTest::unsureIdVouchesOnlyWhereTheLayerHoldsIt()
{
    QFETCH(QList<TextLayerWord>, layer);
    QFETCH(bool, unread);
    QImage page(1100, 850, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    // Centring puts the text around y 112, which is also the middle of kIdLayer (94 to 130). The
    // measured rectangle serves for drawing and for the word's box, so the box fits whatever width
    // the font gives.
    const QRectF drawn = painter.boundingRect(kIdInk.toQRectF(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("33AAACG1234F1Z5"));
    painter.drawText(drawn, QStringLiteral("33AAACG1234F1Z5"));
    // Painting has to be finished before the image is measured.
    painter.end();
    // The measured rectangle has the height of a text line, so 4 pixels come off above and below
    // to bring it nearer to the ink.
    const OcrElement word = unsureWord(QStringLiteral("33AAACG1234F1Z5"),
                                       PageRect{drawn.left(), drawn.top() + 4, drawn.right(), drawn.bottom() - 4});
    const PageReading reading = measurePageReading(page, {word}, layer);
    QVERIFY2(reading.hasUnreadInk() == unread, qPrintable(QStringLiteral("read %1, unread %2").arg(reading.readInk).arg(reading.unreadInk)));
}
