#include "tst_real_ocr_names.h"

#include "detection/redaction_intent.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/ocr_reply_builder.h"
#include "intent_fixture.h"
#include "name_pass_fixture.h"
#include "services/ocr/vision_ocr_channel.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <poppler-qt6.h>

#include <cmath>

using namespace quendral;
using namespace name_test;

namespace {

constexpr double kPointsPerPixel = 72.0 / 300.0;

QFont pageFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// A line drawn at 300 dpi as a 1-bit image mask: a 0 bit where ink falls, rows padded to
// whole bytes.
struct LineMask {
    int width = 0;
    int height = 0;
    QByteArray bits;
};

LineMask maskOf(const QString &text)
{
    const QFont font = pageFont(50);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height(), QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, metrics.ascent(), text);
    }
    const int rowBytes = (image.width() + 7) / 8;
    LineMask mask{image.width(), image.height(), QByteArray(rowBytes * image.height(), '\0')};
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] >= 128)
                mask.bits[y * rowBytes + x / 8] = char(uchar(mask.bits[y * rowBytes + x / 8]) | (0x80 >> (x % 8)));
        }
    }
    return mask;
}

// A one-page PDF whose only marks are image masks filled black, one a line, as a PDF tool's
// test files are made: no font and no text, so a reader sees the words only once drawn.
QByteArray maskedImagePdf(const QStringList &lines)
{
    const int pageWidth = 1700;
    const int pageHeight = 150 + 70 * int(lines.size());
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", {}};
    QByteArray content = "0 0 0 rg\n";
    QByteArray xobjects;
    int top = 80;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineMask mask = maskOf(lines.at(i));
        objects.append(QByteArray("<< /Type /XObject /Subtype /Image /Width %1 /Height %2 /ImageMask true "
                                  "/BitsPerComponent 1 /Length %3 >>\nstream\n")
                           .replace("%1", QByteArray::number(mask.width))
                           .replace("%2", QByteArray::number(mask.height))
                           .replace("%3", QByteArray::number(mask.bits.size()))
                       + mask.bits + "\nendstream");
        xobjects += "/Im" + QByteArray::number(i) + ' ' + QByteArray::number(objects.size()) + " 0 R ";
        content += "q " + QByteArray::number(mask.width * kPointsPerPixel) + " 0 0 "
                   + QByteArray::number(mask.height * kPointsPerPixel) + ' ' + QByteArray::number(120 * kPointsPerPixel)
                   + ' ' + QByteArray::number((pageHeight - top - mask.height) * kPointsPerPixel) + " cm /Im"
                   + QByteArray::number(i) + " Do Q\n";
        top += 70;
    }
    objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(pageWidth * kPointsPerPixel) + ' '
                 + QByteArray::number(pageHeight * kPointsPerPixel) + "] /Resources << /XObject << " + xobjects
                 + ">> >> /Contents " + QByteArray::number(objects.size()) + " 0 R >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A card photographed on a table: a tinted ground under fine waves, large letters, the card
// a little turned.
QImage photographedCard(const QStringList &lines)
{
    QImage image(1300, 860, QImage::Format_RGB32);
    image.fill(QColor(96, 88, 80));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(650, 430);
    painter.rotate(1.5);
    const QRectF card(-600, -380, 1200, 760);
    QLinearGradient ground(card.topLeft(), card.bottomRight());
    ground.setColorAt(0, QColor(226, 236, 246));
    ground.setColorAt(1, QColor(246, 232, 222));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(card, 30, 30);
    painter.setPen(QPen(QColor(190, 205, 225), 1.5));
    for (int k = 0; k < 24; ++k) {
        QPainterPath wave;
        wave.moveTo(card.left(), card.top() + 32 * k);
        for (double x = card.left(); x <= card.right(); x += 20)
            wave.lineTo(x, card.top() + 32 * k + 9 * std::sin(x / 45.0 + k));
        painter.drawPath(wave);
    }
    painter.setPen(QColor(30, 30, 40));
    painter.setFont(pageFont(46));
    // A tab parts a line into the card's two columns.
    double y = card.top() + 90;
    for (const QString &line : lines) {
        const QStringList columns = line.split(u'\t');
        for (qsizetype c = 0; c < columns.size(); ++c)
            painter.drawText(QPointF(card.left() + 60 + 560 * c, y), columns.at(c));
        y += 88;
    }
    return image;
}

OcrResult readByTesseract(const QImage &image)
{
    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")}))
        qFatal("the English Tesseract data is not installed");
    return VisionOcrChannel::parseReply(buildOcrReply(engine.recognise(image)));
}

// What "Redact all PII" answers on the page, the model standing by, and what it blacks out.
struct RedactAllOutcome {
    QString reply;
    QList<PageRect> black;
};

RedactAllOutcome redactAllOn(const OcrResult &page)
{
    ScriptedModelBridge bridge;
    bridge.setPages(test::pagesOf({page.fullText}, {page.words}, {page.lines}));
    const IntentResult all = test::await(
        bridge.executeIntent(RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll)));
    return {all.message, rectsOf(bridge.store().blackouts(0))};
}

// A word's text in lower case without its stops and commas.
QString plainWord(const QString &text)
{
    return text.toLower().remove(u'.').remove(u',');
}

// A form's address box at 300 dpi: its label, the street, a rule, and the city line in the box
// under it, twice the text's height below the street.
QImage addressBoxes()
{
    QImage image(1400, 520, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(60, 40, 900, 145);
    painter.drawRect(60, 185, 900, 135);
    painter.setFont(pageFont(26));
    painter.drawText(75, 75, QStringLiteral("f Employee's address and ZIP code"));
    painter.setFont(pageFont(44));
    painter.drawText(90, 150, QStringLiteral("123 Main St"));
    painter.drawText(90, 262, QStringLiteral("Oakland CA 94610"));
    painter.setFont(pageFont(30));
    painter.drawText(60, 420, QStringLiteral("Copy B To Be Filed With Employee's FEDERAL Tax Return."));
    return image;
}

} // namespace

void RealOcrNamesTest::initTestCase()
{
    useTestPreferences();
    setStyle(RedactionStyle::precision);
}

// Every name on a page drawn by image masks only is black once the page is drawn and read.
void RealOcrNamesTest::pdfOfMaskedImages()
{
    // A table of given names and surnames, a column apart, under its heading.
    const QString gap(12, u' ');
    const QStringList lines{"Project Credits", "Given name" + gap + "Surname", "Linus" + gap + "Torvalds",
                            "Producer Gherardo Napolitani", "Reviewed by Margaret Hamilton",
                            "Mayor of Chicago Richard Daley"};
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(maskedImagePdf(lines));
    QVERIFY(document && document->numPages() == 1);
    const std::unique_ptr<Poppler::Page> pdfPage = document->page(0);
    const OcrResult page = readByTesseract(pdfPage->renderToImage(300, 300));

    ScriptedModelBridge bridge;
    bridge.setPages(test::pagesOf({page.fullText}, {page.words}, {page.lines}));
    QVERIFY(test::await(bridge._executeGemmaNameRedaction({})) > 0);
    verifyWordsBlack(page.words, rectsOf(bridge.store().blackouts(0)),
                     {"linus", "torvalds", "gherardo", "napolitani", "margaret", "hamilton", "richard", "daley"},
                     {"project", "credits", "given", "name", "surname", "producer", "reviewed", "mayor", "chicago"},
                     plainWord);
}

// A licence photographed: the names in capitals on lines of their own, the number, the street
// and the city line under it are black; the card's labels are not.
void RealOcrNamesTest::cardPhoto()
{
    const OcrResult page = readByTesseract(photographedCard({"DRIVER LICENSE", "DL NO. S530-4521-8812", "IAN", "HANSSON",
                                                      "742 EVERGREEN TER", "SPRINGFIELD IL 62704", "CLASS C"}));
    const RedactAllOutcome all = redactAllOn(page);
    QVERIFY2(!all.reply.isEmpty(), "no reply");
    verifyWordsBlack(page.words, all.black,
                     {"s530-4521-8812", "ian", "hansson", "742", "evergreen", "ter", "springfield", "il", "62704"},
                     {"driver", "license", "dl", "no", "class"}, plainWord);
}

// Signers whose surname is a place word, after a closing, a label or "By:", and a given name that
// is a common word elsewhere: every name word black, the labels and "By:" readable.
void RealOcrNamesTest::signersReadByTesseract()
{
    const QStringList lines{"Sincerely,", "Linda Park", "Name: Amy Hill", "By: ________ Anna Hill, CFO",
                            "By: Ruth Lane", "Signed by Marc Benioff"};
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(maskedImagePdf(lines));
    QVERIFY(document && document->numPages() == 1);
    const OcrResult page = readByTesseract(document->page(0)->renderToImage(300, 300));

    ScriptedModelBridge bridge;
    bridge.setPages(test::pagesOf({page.fullText}, {page.words}, {page.lines}));
    QVERIFY(test::await(bridge._executeGemmaNameRedaction({})) > 0);
    verifyWordsBlack(page.words, rectsOf(bridge.store().blackouts(0)),
                     {"linda", "park", "amy", "hill", "anna", "ruth", "lane", "marc", "benioff"},
                     {"sincerely", "name:", "by:", "cfo", "signed", "by"}, plainWord);
}

// A card photographed with its labels on lines of their own above the values, and a holder's
// name written surname first: the values are black, the labels readable.
void RealOcrNamesTest::cardLabelsAboveValues()
{
    const OcrResult page = readByTesseract(photographedCard(
        {"RESIDENCE PERMIT", "SURNAME", "HANSSON", "GIVEN NAMES", "NATHALIE", "DATE OF BIRTH", "12 MAR 1984", "Smith Ian"}));
    const RedactAllOutcome all = redactAllOn(page);
    QVERIFY2(!all.reply.isEmpty(), "no reply");
    verifyWordsBlack(page.words, all.black,
                     {"hansson", "nathalie", "12", "mar", "1984", "smith", "ian"},
                     {"residence", "permit", "surname", "given", "names", "date", "of", "birth"},
                     // The face's capital I reads as a small l ("Smith lan").
                     [](const QString &text) {
                         const QString word = plainWord(text);
                         return word == QLatin1String("lan") ? QStringLiteral("ian") : word;
                     });
}

// City lines in mixed case without their comma, under a street line or after it on its line, are
// black with the street; a city line with no street above, and a form's own words under a street,
// stay readable.
void RealOcrNamesTest::cityLinesAfterStreets()
{
    const QStringList lines{"Fresno CA 93721",
                            "Ship to",
                            "123 Main St",
                            "Oakland CA 94610",
                            "742 Evergreen Ter",
                            "Springfield IL 62704",
                            "19 Elm Ave",
                            "Springfield, IL 62704-1234",
                            "88 Harbor Rd Portland OR 97201",
                            "500 Oak Blvd",
                            "Form W-2 Wage and Tax Statement 2024",
                            "77 Pine St",
                            "Department of the Treasury 94105"};
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(maskedImagePdf(lines));
    QVERIFY(document && document->numPages() == 1);
    const OcrResult page = readByTesseract(document->page(0)->renderToImage(300, 300));
    const RedactAllOutcome all = redactAllOn(page);
    verifyWordsBlack(page.words, all.black,
                     {"123", "main", "oakland", "94610", "742", "evergreen", "ter", "springfield", "il", "62704",
                      "62704-1234", "88", "harbor", "rd", "portland", "or", "97201"},
                     {"fresno", "93721", "ship", "form", "w-2", "wage", "tax", "statement", "2024", "department",
                      "treasury", "94105"},
                     plainWord);

    const OcrResult boxes = readByTesseract(addressBoxes());
    verifyWordsBlack(boxes.words, redactAllOn(boxes).black, {"123", "main", "st", "oakland", "ca", "94610"},
                     {"employee's", "address", "zip", "code", "copy", "filed", "federal", "return"}, plainWord);
}

// A card whose labels share a line, a column apart or parted by a slash: the value under each
// label in its column is of that label's kind, and the labels stay readable.
void RealOcrNamesTest::cardLabelsSideBySide()
{
    const OcrResult page = readByTesseract(photographedCard({"IDENTITY CARD", "Surname\tGiven names", "BERGQVIST\tSIGVOR",
                                                             "Date of Birth / Personal No", "12 MAR 1984\t840312",
                                                             "Sex\tNationality", "M\tSWE"}));
    const RedactAllOutcome all = redactAllOn(page);
    QVERIFY2(!all.reply.isEmpty(), "no reply");
    verifyWordsBlack(page.words, all.black, {"bergqvist", "sigvor", "12", "mar", "1984"},
                     {"identity", "card", "surname", "given", "names", "date", "of", "birth", "personal", "no", "sex",
                      "nationality", "swe"},
                     [](const QString &text) {
                         const QString word = plainWord(text);
                         return word == QLatin1String("lan") ? QStringLiteral("ian") : word;
                     });
}
