#include "tst_export_doubts_real.h"

#include "black_share.h"
#include "export_fixture.h"
#include "real_export_rig.h"
#include "small_type_pages.h"
#include "written_pages.h"

#include <QPainter>
#include <QPdfWriter>

using namespace extest;

namespace {

QFont sansOfPixels(int pixels)
{
    return quendral::test::typeOf(QStringLiteral("DejaVu Sans"), pixels);
}

// A typed PDF of text only: a form of labels and values, a letter, and the same typed page four
// times over, as a 40-page filing holds them.
QString doubtsTextPdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setFont(sansOfPixels(42));
    const auto lines = [&painter](const QStringList &text) {
        int y = 300;
        for (const QString &line : text) {
            painter.drawText(250, y, line);
            y += 80;
        }
    };
    lines({"Application for Employment", "Last name: Hartwell", "First name: Emily", "Social Security No: 412-58-3907",
           "Date of birth: 04/12/1985", "Street address: 1400 West Adams Street", "City, State, ZIP: Chicago, IL 60607",
           "Position applied for: Senior Analyst", "Signature on file"});
    for (int y = 340; y < 1000; y += 80)
        painter.drawLine(900, y, 2250, y);
    writer.newPage();
    lines({"March 4, 2025", "Dear Ms. Hartwell,", "Thank you for your application for rental assistance.",
           "We reviewed the documents you sent and the household", "income you reported for the last period. The program",
           "follows the federal guidelines and the county agreement", "that still governs eligibility for the units.",
           "Sincerely,", "Program Staff, Housing Assistance"});
    for (int copy = 0; copy < 4; ++copy) {
        writer.newPage();
        lines({"Terms and Conditions of the Account", "1. The account holder agrees to keep the card safe and to",
               "report a lost or stolen card at once. 2. Statements are sent", "every month to the address on file.",
               "3. Interest is charged on balances carried past the due date", "at the rate printed on the statement.",
               "4. These terms may change with thirty days of notice."});
    }
    return path;
}

// A form page of 14-pt labels and values and, at its foot, a line of 6-pt grey print naming the
// account holder and her tax ID, as statements end: Tesseract's layout of the page loses it.
void drawFinePrintForm(QPainter &painter)
{
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(60);
    painter.setFont(body);
    const QStringList labels{"Statement of Account", "Account holder: Emily Hartwell", "Account number: 4417 2095 8830",
                             "Street address: 1400 West Adams Street", "City, State, ZIP: Chicago, IL 60607",
                             "Statement date: March 4, 2025", "Amount due: $1,502.37", "Payment due by: April 1, 2025"};
    for (qsizetype i = 0; i < labels.size(); ++i)
        painter.drawText(250, 300 + int(i) * 120, labels[i]);
    QFont fine(QStringLiteral("DejaVu Sans"));
    fine.setPixelSize(25);
    painter.setFont(fine);
    painter.setPen(QColor(150, 150, 150));
    painter.drawText(250, 3050, QStringLiteral("Issued to Emily Hartwell, tax ID 33AAACG1234F1Z5, by Northwind Ledger Services."));
}

QString finePrintPdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    QPainter painter(&writer);
    drawFinePrintForm(painter);
    return path;
}

// The same page as an image alone, its fine print blurred past reading and darkened back to
// strong ink, under an invisible text layer the picture does not show: ink that no word read
// accounts for, and a layer no word read confirms.
QString blurredFinePrintScan(const QString &path)
{
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        drawFinePrintForm(painter);
    }
    const QRect foot(0, 2980, page.width(), 120);
    QImage blurred = page.copy(foot)
                         .scaled(foot.width() / 6, foot.height() / 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(foot.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < blurred.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(blurred.scanLine(y));
        for (int x = 0; x < blurred.width(); ++x) {
            const int grey = std::clamp((qGray(line[x]) - 200) * 255 / 55, 0, 255);
            line[x] = qRgb(grey, grey, grey);
        }
    }
    QPainter(&page).drawImage(foot.topLeft(), blurred);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.drawImage(QRect(0, 0, 2550, 3300), page);
    // An invisible text layer of another page's words over the picture's lines.
    painter.setFont(sansOfPixels(60));
    painter.setPen(QColor(0, 0, 0, 0));
    for (int i = 0; i < 8; ++i)
        painter.drawText(250, 300 + i * 120, QStringLiteral("Sincerely yours the program staff of housing"));
    return path;
}

// A typed form whose item number and SSN are set so tight their glyphs touch, as forms squeeze
// them into boxes: Tesseract reads the SSN without its hyphens, the PDF's own text holds them.
QString tightPrintPdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    QPainter painter(&writer);
    const QFont font = sansOfPixels(42);
    painter.setFont(font);
    const QStringList body{"Application for Rental Assistance", "Last name: Hartwell", "First name: Emily",
                           "Street address: 1400 West Adams Street", "City, State, ZIP: Chicago, IL 60607",
                           "Position applied for: Senior Analyst"};
    for (qsizetype i = 0; i < body.size(); ++i)
        painter.drawText(250, 300 + int(i) * 80, body[i]);
    QFont tight = font;
    tight.setLetterSpacing(QFont::PercentageSpacing, 62);
    painter.drawText(250, 820, QStringLiteral("Item"));
    painter.setFont(tight);
    painter.drawText(400, 820, QStringLiteral("(1)"));
    painter.setFont(font);
    painter.drawText(250, 900, QStringLiteral("Social Security No:"));
    painter.setFont(tight);
    painter.drawText(700, 900, QStringLiteral("412-58-3907"));
    return path;
}

QString doubtsSavedPng(const QImage &image, const QString &path)
{
    image.save(path, "PNG");
    return path;
}

} // namespace

void ExportDoubtsRealTest::initTestCase()
{
    QVERIFY2(englishTesseractInstalled(), "the English Tesseract data is not installed");
}

void ExportDoubtsRealTest::textPdfReadWholeIsNotDoubted()
{
    RealRig rig;
    const QString pdf = doubtsTextPdf(m_dir.filePath(QStringLiteral("typed.pdf")));
    test::await(rig.workspace->_openFileAtPath(pdf));
    test::await(rig.workspace->_runAiShield());
    const PageDoubts &doubts = rig.workspace->pageDoubts();
    QVERIFY2(doubts.isEmpty(), qPrintable(pageDoubtsText(doubts)));
}

// A page OCR read as its text layer holds it but for words set too tight: the layer's words
// stand for them, so the page is not doubted and the SSN is found and blacked out.
void ExportDoubtsRealTest::tightPrintTheLayerHoldsIsRead()
{
    RealRig rig;
    const QString pdf = tightPrintPdf(m_dir.filePath(QStringLiteral("tight.pdf")));
    const auto [source, out] = rig.runAndRender(pdf, QStringLiteral("Redact all PII"));
    QStringList read;
    for (const OcrElement &word : rig.workspace->pages().value(0).words)
        read << word.text;
    QVERIFY2(rig.workspace->pageDoubts().isEmpty(), qPrintable(pageDoubtsText(rig.workspace->pageDoubts())));
    QVERIFY2(read.contains(QStringLiteral("412-58-3907")), qPrintable(read.join(u' ')));
    QVERIFY(!out.isNull());
    // Every glyph pixel of the SSN is under the bar, the label beside it is not.
    const QRect ssn(690, 850, 400, 70);
    int glyphs = 0;
    for (int y = ssn.top(); y <= ssn.bottom(); ++y) {
        for (int x = ssn.left(); x <= ssn.right(); ++x) {
            if (qGray(source.pixel(x, y)) >= 128)
                continue;
            ++glyphs;
            QVERIFY2(qGray(out.pixel(x, y)) < 64, qPrintable(QStringLiteral("SSN ink at %1,%2 shows").arg(x).arg(y)));
        }
    }
    QVERIFY(glyphs > 200);
    QVERIFY(quendral::test::blackShare(out, QRect(250, 860, 300, 50)) < 0.2);
}

// Fine print under large type is read on its own: the page is not doubted, and what it names
// reaches detection. Blurred past reading on an image of the page under a layer of other words, it stays
// doubted and reads none of the layer's words.
void ExportDoubtsRealTest::finePrintIsReadOrDoubted()
{
    {
        RealRig rig;
        test::await(rig.workspace->_openFileAtPath(finePrintPdf(m_dir.filePath(QStringLiteral("fine-print.pdf")))));
        test::await(rig.workspace->_runAiShield());
        QVERIFY2(rig.workspace->pageDoubts().isEmpty(), qPrintable(pageDoubtsText(rig.workspace->pageDoubts())));
        QStringList read;
        for (const OcrElement &word : rig.workspace->pages().value(0).words)
            read << word.text;
        for (const QString &footer : {QStringLiteral("Issued"), QStringLiteral("Northwind"), QStringLiteral("33AAACG1234F1Z5,")})
            QVERIFY2(read.contains(footer), qPrintable(footer + QStringLiteral(" not among ") + read.join(u' ')));
    }
    RealRig rig;
    test::await(rig.workspace->_openFileAtPath(blurredFinePrintScan(m_dir.filePath(QStringLiteral("fine-print-scan.pdf")))));
    test::await(rig.workspace->_runAiShield());
    const QString text = pageDoubtsText(rig.workspace->pageDoubts());
    QVERIFY2(text.contains(QStringLiteral("on page 1")), qPrintable(text));
    QVERIFY(!rig.workspace->pages().value(0).textLayer.isEmpty());
    for (const OcrElement &word : rig.workspace->pages().value(0).words)
        QVERIFY2(word.text != QStringLiteral("Sincerely") && word.text != QStringLiteral("housing"), qPrintable(word.text));
}

void ExportDoubtsRealTest::eachPageIsDoubtedForItsOwnCause_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("a form filled in by hand") << quendral::test::handwrittenForm()
                                              << QStringLiteral("OCR could not read what looks like writing on page 1");
    QTest::newRow("a card photo of large letters") << quendral::test::largeLetterCard() << QStringLiteral("on page 1");
    QTest::newRow("a small card scan beside its black back") << quendral::test::cardBesideItsBack()
                                                              << QStringLiteral("on page 1");
    QTest::newRow("a licence signed by hand") << quendral::test::signedLicenceCard()
                                              << QStringLiteral("OCR could not read what looks like writing on page 1");
}

// One sentence a page, of its own cause.
void ExportDoubtsRealTest::eachPageIsDoubtedForItsOwnCause()
{
    QFETCH(QImage, page);
    QFETCH(QString, sentence);
    RealRig rig;
    const QString path = doubtsSavedPng(page, m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()).replace(u' ', u'-')));
    test::await(rig.workspace->_openFileAtPath(path));
    test::await(rig.workspace->_runAiShield());
    const QString text = pageDoubtsText(rig.workspace->pageDoubts());
    QVERIFY2(text.contains(sentence), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("page 1")), 1);
}

// A screenshot of a wage statement in 7-px type: every SSN black in the rendered export.
void ExportDoubtsRealTest::smallScreenshotIsRedactedWhole()
{
    RealRig rig;
    const quendral::test::SmallTypePage screenshot = quendral::test::formScreenshot();
    const QString path = doubtsSavedPng(screenshot.image, m_dir.filePath(QStringLiteral("w2-screenshot.png")));
    const QString exported = rig.run(path);
    QVERIFY(!exported.isEmpty());
    const QStringList read = [&rig] {
        QStringList words;
        for (const OcrElement &word : rig.workspace->pages().value(0).words)
            words << word.text;
        return words;
    }();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(exported);
    QVERIFY(document);
    const QImage out = render(*document, 0, 300);
    // The image is scaled to fit the Letter page and centred.
    const double scale = std::min(out.width() / double(screenshot.image.width()), out.height() / double(screenshot.image.height()));
    const QPointF origin((out.width() - scale * screenshot.image.width()) / 2, (out.height() - scale * screenshot.image.height()) / 2);
    for (const quendral::test::DrawnValue &value : screenshot.values) {
        for (const QString &part : value.text.split(u' '))
            QVERIFY2(read.contains(part), qPrintable(part + QStringLiteral(" not read")));
        if (!value.text.contains(u'-'))
            continue; // names are the name rules' to find
        const QRect inExport = QRectF(origin + value.rect.topLeft() * scale, value.rect.size() * scale).toAlignedRect();
        const QRect core = inExport.adjusted(inExport.width() / 10, inExport.height() / 4, -inExport.width() / 10,
                                             -inExport.height() / 4);
        QVERIFY2(quendral::test::blackShare(out, core) > 0.97, qPrintable(value.text));
    }
}
