/*
 * Draws pages whose text and word rectangles are known, saves them in one temporary folder and
 * sends their paths over an in-process messenger pair to the Tesseract handler, then compares the
 * reply with what was drawn. initTestCase builds the pair that most tests share; tests that need
 * another environment, pixel budget or registration build their own. A few tests call
 * TesseractOcrEngine directly for results they compare without the channel. File names must differ
 * between tests because the folder is shared, and English language data must be installed for the
 * pages to be read.
 */
#include "tst_tesseract_ocr.h"

#include "await.h"
#include "channel/channel_names.h"
#include "host/host_app.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/linux/word_image_encoding.h"
#include "page_fixture.h"
#include "services/app_messenger.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/vision_ocr_channel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <QCoroTask>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace quendral;

namespace {

QVariant extractText(const std::shared_ptr<BinaryMessenger> &app, const QVariant &arguments)
{
    // An error reply leaves await as a MethodChannelError. It is not caught here, so tests that
    // expect an error go through errorOf instead.
    return test::await(MethodChannel(visionOcrChannelName(), app).invokeMethod("extractText", arguments));
}

QVariant extractText(const std::shared_ptr<BinaryMessenger> &app, const QString &path)
{
    return extractText(app, QVariantMap{{"imagePath", path}});
}

// The call's error as "CODE|message".
QString errorOf(const std::shared_ptr<BinaryMessenger> &app, const QVariant &arguments, const QString &method = "extractText")
{
    try {
        test::await(MethodChannel(visionOcrChannelName(), app).invokeMethod(method, arguments));
    } catch (const MethodChannelError &e) {
        // Not implemented is tested before the code and message are joined, so a call that nobody
        // handles gives its own text, distinct from any "CODE|message" pair.
        return e.isNotImplemented() ? QString("not implemented") : e.code() + "|" + e.message();
    }
    // Has no "|", so a call that succeeds by mistake cannot match an expected error.
    return "no error";
}

// Installs a new OCR channel on the given messenger and returns that same messenger. The handler's
// captured shared_ptr keeps the channel alive for as long as the handler is installed, so callers
// need to hold only the messenger.
std::shared_ptr<BinaryMessenger> serve(const std::shared_ptr<BinaryMessenger> &host)
{
    auto ocr = std::make_shared<TesseractOcrChannel>();
    MethodChannel(visionOcrChannelName(), host).setMethodCallHandler([ocr](const MethodCall &call, MethodResult result) {
        ocr->HandleOcrMethodCall(call, result);
    });
    return host;
}

QString save(const QImage &image, const QString &path, const char *format)
{
    // A failed write ends the whole test program. QVERIFY cannot be used here, as it returns
    // without a value and this function returns a path.
    if (!image.save(path, format, 95))
        qFatal("cannot write the fixture");
    return path;
}

// Each drawn word is recognised, inside the box it was drawn in, and its span cuts it from its line.
void verifyWords(const QVariantMap &reply, const QList<DrawnWord> &drawn)
{
    // A failed check returns from this helper only; the calling test runs on, but is still
    // reported as failed.
    const QVariantList lines = reply.value("lines").toList();
    const QVariantList words = reply.value("words").toList();
    for (const QVariant &w : words) {
        const QVariantMap word = w.toMap();
        // charEnd is exclusive: in "Invoice number 4821" the word "number" has charStart 8 and
        // charEnd 14, so mid(8, 6) cuts it out. A lineIndex past the end gives an empty line and a
        // failed comparison, not a crash.
        const QString line = lines.value(word.value("lineIndex").toInt()).toMap().value("text").toString();
        const int start = word.value("charStart").toInt();
        QCOMPARE(line.mid(start, word.value("charEnd").toInt() - start), word.value("text").toString());
    }
    for (const DrawnWord &expected : drawn) {
        bool found = false;
        for (const QVariant &w : words) {
            const QVariantMap word = w.toMap();
            if (word.value("text").toString() != expected.text)
                continue;
            const QRectF box(word.value("x").toDouble(), word.value("y").toDouble(), word.value("width").toDouble(),
                             word.value("height").toDouble());
            // The box may overshoot the drawn rectangle by 8 pixels on each side but must be wider
            // than half of it. For a word drawn 100 pixels wide, a 40 pixel box inside it is
            // refused although it is contained. If a text is recognised more than once, one well
            // placed match is enough.
            if (expected.rect.adjusted(-8, -8, 8, 8).contains(box.toRect()) && box.width() > expected.rect.width() / 2.0)
                found = true;
        }
        QVERIFY2(found, qPrintable(QString("\"%1\" not found where it was drawn").arg(expected.text)));
    }
}

} // namespace

void TesseractOcrTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both ends go into members because the local names end with this function, while the handler
    // must stay reachable for the tests that follow.
    auto [host, app] = BinaryMessenger::createPair();
    m_host = serve(host);
    m_app = app;
}

void TesseractOcrTest::cleanupTestCase()
{
    m_app.reset();
    m_host.reset();
}

void TesseractOcrTest::checksArguments_data()
{
    QTest::addColumn<QVariant>("arguments");
    // Each row is wrapped in a QVariant so that the list or map travels as one argument of the
    // call.
    QTest::newRow("no arguments") << QVariant();
    QTest::newRow("a list") << QVariant(QVariantList{"page.png"});
    // QVariant would readily convert 5 to the string "5", so this row passes only if the handler
    // looks at the value's type and does not just convert it.
    QTest::newRow("imagePath that is a number") << QVariant(QVariantMap{{"imagePath", 5}});
    QTest::newRow("map without imagePath") << QVariant(QVariantMap{{"path", "page.png"}});
}

void TesseractOcrTest::checksArguments()
{
    QFETCH(QVariant, arguments);
    QCOMPARE(errorOf(m_app, arguments), QString("INVALID_ARGS|imagePath required"));
}

void TesseractOcrTest::otherMethodsAreNotImplemented()
{
    // The arguments are valid, so the method name alone decides. Were the call dispatched anyway,
    // the absent file would give an OCR error and not this answer.
    QCOMPARE(errorOf(m_app, QVariantMap{{"imagePath", "x.png"}}, "recognize"), QString("not implemented"));
}

void TesseractOcrTest::recognisesARenderedPage_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("exif6");
    QTest::newRow("PNG page") << "PNG" << false << false;
    QTest::newRow("JPEG stored turned, EXIF orientation 6") << "JPEG" << false << true;
    QTest::newRow("transparent background does not turn black") << "PNG" << true << false;
}

void TesseractOcrTest::recognisesARenderedPage()
{
    QFETCH(QString, format);
    QFETCH(bool, transparent);
    QFETCH(bool, exif6);
    const QStringList text{"Invoice number 4821 for March", "Payment is due within thirty days", "Thank you kindly"};
    const DrawnPage page = drawPage(text, QSize(1700, 500), transparent);
    // The row's name becomes part of the file name, which keeps the rows' files apart. Spaces are
    // replaced in the name only, not in the folder's path.
    const QString path = m_dir.filePath(QString("page_%1.%2").arg(QTest::currentDataTag()).arg(format.toLower()).replace(' ', '_'));
    // EXIF orientation 6 tells a reader to turn the stored pixels 90 degrees clockwise. The
    // 1700x500 page is therefore stored turned the other way, as 500x1700, and comes back upright,
    // so the drawn word rectangles still apply. It is encoded in memory first because the tag is
    // added to the finished JPEG bytes.
    if (exif6) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(page.image.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG", 95));
        QFile file(path);
        // The file is a local of this block: its destructor flushes and closes it before the page
        // is read below.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(withExifOrientation6(jpeg));
    } else {
        save(page.image, path, qPrintable(format));
    }

    const QVariantMap reply = extractText(m_app, path).toMap();
    QCOMPARE(reply.value("fullText").toString(), text.join('\n'));
    QCOMPARE(reply.value("lines").toList().size(), 3);
    QVERIFY(!reply.contains("textAngle"));
    // Comparing QVariants also demands that the key is there: a missing one gives an invalid
    // QVariant, whereas toInt would turn it into a passing 0. The EXIF page reports 0 too, as its
    // turn is undone before the text is read.
    QCOMPARE(reply.value("orientation"), QVariant(0));
    QCOMPARE(reply.value("orientationKnown"), QVariant(true));
    verifyWords(reply, page.words);
}

namespace {

// Every dark pixel of each drawn word, its rectangle mapped by `toImage`, lies in the box of a
// recognised word of the same text.
void verifyInkCovered(const QVariantMap &reply, const QImage &image, const QList<DrawnWord> &drawn,
                      const QTransform &toImage = {})
{
    const QVariantList words = reply.value("words").toList();
    for (const DrawnWord &expected : drawn) {
        // The mapped rectangle is rounded outwards and grown by 4 pixels to catch ink that
        // overhangs it, then clipped to the image so that every pixel read below exists. Ink of a
        // neighbouring word within those 4 pixels would count as well, so drawn words must stand
        // further apart.
        const QRect area = toImage.mapRect(QRectF(expected.rect)).toAlignedRect().adjusted(-4, -4, 4, 4) & image.rect();
        // -1 means that no recognised word has this text, 0 that some box covers all the ink. With
        // several words of the same text the one that leaves the least ink outside counts.
        int best = -1;
        for (const QVariant &w : words) {
            const QVariantMap word = w.toMap();
            if (word.value("text").toString() != expected.text)
                continue;
            const QRectF box(word.value("x").toDouble(), word.value("y").toDouble(), word.value("width").toDouble(),
                             word.value("height").toDouble());
            int outside = 0;
            // Pixels are tested at their centres: for a box from x = 10 to 20, pixel 10 (10.5) is
            // inside and pixel 20 (20.5) is outside. Only grey values below 128 count as ink, so
            // faint edges are let go. An area without dark pixels passes as soon as the word is
            // read, so callers must supply an image with dark ink.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 128 && !box.contains(QPointF(x + 0.5, y + 0.5)))
                        ++outside;
            if (best < 0 || outside < best)
                best = outside;
        }
        QVERIFY2(best == 0, qPrintable(best < 0 ? QString("\"%1\" not read").arg(expected.text)
                                                : QString("%1 ink pixels of \"%2\" outside its box").arg(best).arg(expected.text)));
    }
}

} // namespace

void TesseractOcrTest::readsTurnedPages_data()
{
    QTest::addColumn<int>("angle");
    // The unturned page is the control: it runs through the same drawing, saving and checking as
    // the other three.
    for (const int angle : {0, 90, 180, 270})
        QTest::addRow("JPEG turned %d degrees, no EXIF", angle) << angle;
}

// A page scanned sideways or upside down is read upright, its boxes on the turned words.
void TesseractOcrTest::readsTurnedPages()
{
    QFETCH(int, angle);
    const QStringList text{"Patient: Maria Lopez", "Email: maria.lopez@example.com", "SSN: 123-45-6789",
                           "Phone: (312) 555-0148", "Date of birth: 04/12/1961"};
    const DrawnPage page = drawPage(text, QSize(1700, 700));
    // transformed() shifts its result so that the top left corner is at 0,0, and trueMatrix
    // includes that shift. At 90 degrees the 1700x700 page becomes 700x1700 and a point (x, y)
    // lands on (700 - y, x); the plain rotation would give (-y, x), outside the image.
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(angle), page.image.width(), page.image.height());
    const QImage turned = page.image.transformed(QTransform().rotate(angle));
    const QString path = save(turned, m_dir.filePath(QString("turned_%1.jpg").arg(angle)), "JPEG");

    const QVariantMap reply = extractText(m_app, path).toMap();
    QCOMPARE(reply.value("fullText").toString(), text.join('\n'));
    QCOMPARE(reply.value("orientation").toInt(), angle);
    // toInt above gives 0 for a missing key as well, so in the row for 0 degrees it is this check
    // that shows an orientation was found.
    QVERIFY(reply.value("orientationKnown").toBool());
    QVERIFY(!reply.contains("textAngle"));
    // The saved file is loaded again so that the ink is judged on the pixels after JPEG
    // compression, the same ones the recogniser was given.
    verifyInkCovered(reply, QImage(path), page.words, turn);
}

void TesseractOcrTest::readsTextHardToSee_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<DrawnWords>("words");

    // A burnt-in label cut to its ink: the glyphs touch the image's edges.
    const QStringList label{"DOB 04/12/1961 MRN 4471902"};
    DrawnPage edge = drawPage(label, QSize(1700, 300));
    // Starts as a null rectangle; uniting it with a single pixel gives that pixel, so it grows to
    // the bounding box of all the ink. The limit of 200 keeps the softer grey edges of the glyphs
    // within the cut.
    QRect ink;
    for (const DrawnWord &word : std::as_const(edge.words))
        for (int y = word.rect.top(); y <= word.rect.bottom(); ++y)
            for (int x = word.rect.left(); x <= word.rect.right(); ++x)
                if (qGray(edge.image.pixel(x, y)) < 200)
                    ink |= QRect(x, y, 1, 1);
    QList<DrawnWord> edgeWords;
    // The cut moves the ink's top left corner to 0,0, so each rectangle moves by the same amount.
    // If the ink began at (100, 110), a word at (480, 105) would move to (380, -5);
    // verifyInkCovered clips the part above the image.
    for (const DrawnWord &word : std::as_const(edge.words))
        edgeWords.append({word.text, word.rect.translated(-ink.topLeft())});
    QTest::newRow("text touching the edges") << edge.image.copy(ink) << label << edgeWords;

    // White ink on a transparent ground, as a logo or an overlay is saved.
    const QStringList overlay{"Account holder Maria Lopez", "Card ending 4417"};
    // An empty page supplies just the transparent ground. The words are drawn afterwards with a
    // white pen, and drawLines returns their rectangles for the check.
    DrawnPage white = drawPage({}, QSize(1700, 400), true);
    QPainter painter(&white.image);
    painter.setPen(Qt::white);
    const QList<DrawnWord> whiteWords = drawLines(painter, overlay, pageFont(), QPoint(100, 100), 100);
    painter.end();
    QTest::newRow("white ink on a transparent ground") << white.image << overlay << whiteWords;
}

// Text that the recogniser misses as it stands: read once the page has a margin and a ground
// that shows its ink; boxes stay in the image's pixels.
void TesseractOcrTest::readsTextHardToSee()
{
    QFETCH(QImage, image);
    QFETCH(QStringList, text);
    QFETCH(DrawnWords, words);
    const QString path = save(image, m_dir.filePath(QString("%1.png").arg(QTest::currentDataTag()).replace(' ', '_')), "PNG");
    const QVariantMap reply = extractText(m_app, path).toMap();
    QCOMPARE(reply.value("fullText").toString(), text.join('\n'));
    // What the check sees: the ink dark on white.
    QImage seen(image.size(), QImage::Format_RGB32);
    seen.fill(Qt::black);
    QPainter painter(&seen);
    painter.drawImage(0, 0, image);
    painter.end();
    // White ink drawn over the black fill is 255, too light for verifyInkCovered; inverting makes
    // it 0 on a ground of 255. An image without alpha hides the fill entirely and is left as it
    // is.
    if (image.hasAlphaChannel())
        seen.invertPixels();
    verifyInkCovered(reply, seen, words);
}

void TesseractOcrTest::guessesTheOrientationOnlyWhenUprightReadsPoorly_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("guessed");
    QTest::newRow("upright page: read once, no guess") << 0 << false;
    QTest::newRow("page turned 90 degrees") << 90 << true;
    QTest::newRow("page upside down") << 180 << true;
}

// The orientation guess costs a pass over the page: an upright page, the most common by far,
// is spared it.
void TesseractOcrTest::guessesTheOrientationOnlyWhenUprightReadsPoorly()
{
    QFETCH(int, angle);
    QFETCH(bool, guessed);
    const QStringList text{"Patient: Maria Lopez", "Email: maria.lopez@example.com", "SSN: 123-45-6789",
                           "Phone: (312) 555-0148", "Date of birth: 04/12/1961"};
    // The engine is used without the channel because orientationGuessed is read from its Reading.
    // init must succeed before read is called.
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    const TesseractOcrEngine::Reading reading =
        engine.read(drawPage(text, QSize(1700, 700)).image.transformed(QTransform().rotate(angle)));
    QCOMPARE(reading.orientation, angle);
    // Holds for the upright page too: there the orientation counts as known although no guess was
    // made.
    QVERIFY(reading.orientationKnown);
    QCOMPARE(reading.orientationGuessed, guessed);
}

void TesseractOcrTest::blankPageHasNoKnownOrientation()
{
    const QString path = save(drawPage({}).image, m_dir.filePath("blank.png"), "PNG");
    // A page without text is an ordinary reply with no words, not an error; an error would throw
    // here.
    const QVariantMap reply = extractText(m_app, path).toMap();
    QVERIFY(reply.value("words").toList().isEmpty());
    // The key must be present and false; a missing key would give an invalid QVariant and fail.
    QCOMPARE(reply.value("orientationKnown"), QVariant(false));
}

void TesseractOcrTest::noLanguageDataGivesEngineUnavailable()
{
    const QTemporaryDir empty;
    const QString path = save(drawPage({"Hello"}).image, m_dir.filePath("hello.png"), "PNG");
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    // qgetenv returns an empty array both for an unset variable and for one set to nothing. This
    // flag tells them apart, so that the environment is put back exactly.
    const bool hadPrefix = qEnvironmentVariableIsSet("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", QFile::encodeName(empty.path() + "/"));
    // The channel is created after the variable has changed, so no engine already loaded by the
    // shared one can answer the call.
    auto [host, app] = BinaryMessenger::createPair();
    serve(host);
    const QString error = errorOf(app, QVariantMap{{"imagePath", path}});
    // The environment is restored before the comparison, because a failing QCOMPARE returns at
    // once and would leave the later tests without language data.
    if (hadPrefix)
        qputenv("TESSDATA_PREFIX", saved);
    else
        qunsetenv("TESSDATA_PREFIX");
    QCOMPARE(error, QString("OCR_ENGINE_UNAVAILABLE|No OCR language pack is available on this system. Install a "
                            "Tesseract language package (for example tesseract-ocr-eng)."));
}

void TesseractOcrTest::decodesJpegPagesIntoTheRecognisersPixels_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<int>("format");
    QImage colour = drawPage({"Invoice 4821 for Maria Lopez"}, QSize(900, 300)).image;
    QPainter painter(&colour);
    // The red patch makes this a real colour page: its three channels differ, so grey output or
    // swapped channels would show in the byte comparison.
    painter.fillRect(QRect(600, 150, 200, 100), QColor(200, 20, 30));
    painter.end();
    QTest::newRow("colour page as 8-bit RGB") << colour << int(QImage::Format_RGB888);
    QTest::newRow("grey page as 8-bit grey")
        << drawPage({"Invoice 4821"}, QSize(900, 300)).image.convertToFormat(QImage::Format_Grayscale8)
        << int(QImage::Format_Grayscale8);
}

// The page's pixels as Qt's reader gives them, in the format the recogniser takes, so that no
// 32-bit copy of the page is made on the way.
void TesseractOcrTest::decodesJpegPagesIntoTheRecognisersPixels()
{
    QFETCH(QImage, page);
    QFETCH(int, format);
    const QString path = save(page, m_dir.filePath(QString("%1.jpg").arg(QTest::currentDataTag()).replace(' ', '_')), "JPEG");
    const QImage decoded = TesseractOcrEngine::readImage(path);
    // Format and size are checked first because the loop below walks both images with the same row
    // length; a mismatch would make it read past a row.
    QCOMPARE(int(decoded.format()), format);
    QCOMPARE(decoded.size(), page.size());
    const QImage qt = QImage(path).convertToFormat(QImage::Format(format));
    int worst = 0;
    for (int y = 0; y < qt.height(); ++y) {
        const uchar *ours = decoded.constScanLine(y);
        const uchar *theirs = qt.constScanLine(y);
        // Counts the bytes that hold pixels, 2700 for a 900 pixel RGB row and 900 for a grey one.
        // Rows are fetched one by one and any padding at their ends is left out, as its content
        // means nothing.
        for (qsizetype i = 0; i < qsizetype(qt.width()) * (format == QImage::Format_RGB888 ? 3 : 1); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    }
    // A difference of 1 allows for rounding between two decoding paths; anything larger means
    // other pixels.
    QVERIFY2(worst <= 1, qPrintable(QString("a pixel differs from Qt's by %1").arg(worst)));
}

void TesseractOcrTest::unreadableFilesGiveOcrError_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << m_dir.filePath("missing.png");
    // Named like an image, so the content and not the ending must give it away. The file is closed
    // when this function returns, which is before the rows are run.
    const QString text = m_dir.filePath("notes.png");
    QFile file(text);
    file.open(QIODevice::WriteOnly);
    file.write("These are notes, not an image.\n");
    QTest::newRow("text file") << text;

    // A JPEG whose frame header claims 60000 by 60000 pixels (10 GB): refused before decoding.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    drawPage({"Hello"}, QSize(300, 200)).image.save(&buffer, "JPEG", 90);
    // FF C0 starts the frame header of a baseline JPEG: two marker bytes, two of length and one of
    // precision, so the height is at offset 5 and the width at offset 7. Both are stored high byte
    // first: EA 60 is 234 * 256 + 96 = 60000. indexOf gives -1 when the marker is not found.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    QVERIFY(frame > 0);
    for (const qsizetype at : {frame + 5, frame + 7}) {
        jpeg[at] = char(0xEA);
        jpeg[at + 1] = char(0x60);
    }
    const QString bomb = m_dir.filePath("bomb.jpg");
    QFile bombFile(bomb);
    bombFile.open(QIODevice::WriteOnly);
    bombFile.write(jpeg);
    QTest::newRow("JPEG claiming 60000 x 60000 pixels") << bomb;
}

void TesseractOcrTest::unreadableFilesGiveOcrError()
{
    QFETCH(QString, path);
    const QString error = errorOf(m_app, QVariantMap{{"imagePath", path}});
    // The code is fixed, while the message may differ with the cause and must only not be empty.
    QVERIFY2(error.startsWith("OCR_ERROR|") && error.size() > int(strlen("OCR_ERROR|")), qPrintable(error));
}

void TesseractOcrTest::answersCallsInFlightEachWithItsOwnWords_data()
{
    // 0 stands for the channel all tests share, not for a budget of nothing; any other value gets
    // a channel of its own.
    QTest::addColumn<qint64>("pixelBytes");
    QTest::newRow("one page a worker") << qint64(0);
    // Every page is larger than the whole budget: they are read one at a time, and all of them.
    QTest::newRow("pixel budget smaller than one page") << qint64(1);
}

void TesseractOcrTest::answersCallsInFlightEachWithItsOwnWords()
{
    QFETCH(qint64, pixelBytes);
    const QStringList names{"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
    QStringList paths;
    for (const QString &name : names)
        paths << save(drawPage({name + " unit"}, QSize(900, 300)).image, m_dir.filePath(name + ".png"), "PNG");

    auto app = m_app;
    auto [host, ownApp] = BinaryMessenger::createPair();
    // At even one byte a pixel a 900x300 page takes 270000 bytes, far over a budget of 1. A page
    // that exceeds the budget must still be let through, or the wait below would not end.
    if (pixelBytes > 0) {
        auto ocr = std::make_shared<TesseractOcrChannel>(4, pixelBytes);
        MethodChannel(visionOcrChannelName(), host).setMethodCallHandler([ocr](const MethodCall &call, MethodResult result) {
            ocr->HandleOcrMethodCall(call, result);
        });
        app = ownApp;
    }
    // The coroutine reads app and paths from the lambda object, not from its own frame. That
    // object is a temporary which lives until the end of this statement, and waitFor blocks within
    // it, so the captures outlast the coroutine.
    const QStringList texts = QCoro::waitFor([app, paths]() -> QCoro::Task<QStringList> {
        const MethodChannel channel(visionOcrChannelName(), app);
        // All calls are started before the first is awaited, which is what puts them in flight
        // together. They are then awaited in the order of the paths, whichever finishes first, so
        // texts[i] belongs to names[i].
        std::vector<QCoro::Task<QVariant>> calls;
        for (const QString &path : paths)
            calls.push_back(channel.invokeMethod("extractText", QVariantMap{{"imagePath", path}}));
        QStringList out;
        for (auto &call : calls)
            out << (co_await std::move(call)).toMap().value("fullText").toString();
        co_return out;
    }());
    // Each page carries a different word, so replies that were swapped between calls would show
    // here.
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(texts[i], names[i] + " unit");
}

void TesseractOcrTest::ocrServiceMergesStampWordsEndToEnd_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("PNG page") << "PNG";
    // The host hands the stamp pass the 8-bit RGB pixels it decoded.
    QTest::newRow("JPEG page") << "JPEG";
}

void TesseractOcrTest::ocrServiceMergesStampWordsEndToEnd()
{
    QFETCH(QString, format);
    DrawnPage page = drawPage({"Received by the clerk", "Account summary enclosed"}, QSize(1700, 800));
    QPainter painter(&page.image);
    painter.setPen(QColor(200, 20, 30));
    // The stamp is drawn in red and in larger bold type, below the two lines; its rectangle is
    // kept to check where the merged word lands.
    const QList<DrawnWord> stamp = drawLines(painter, {"PAID"}, pageFont(110, true), QPoint(900, 450), 0);
    painter.end();
    const QString path = save(page.image, m_dir.filePath("stamped." + format.toLower()), qPrintable(format));

    auto [host, app] = BinaryMessenger::createPair();
    RegisterOcrChannel(host);
    const OcrResult result = test::await(OcrService(app).extractText(path));

    const QVariantMap pageOnly = extractText(m_app, path).toMap();
    const int pageLines = int(pageOnly.value("lines").toList().size());
    const int pageWords = int(pageOnly.value("words").toList().size());
    QCOMPARE(result.fullText, pageOnly.value("fullText").toString());
    // The comparison is with the start only, which leaves room for whatever the page reading
    // itself makes of the stamp.
    QVERIFY(result.fullText.startsWith("Received by the clerk\nAccount summary enclosed"));
    QVERIFY2(result.words.size() > pageWords, "no stamp words were merged");

    bool stampFound = false;
    for (qsizetype i = pageWords; i < result.words.size(); ++i) {
        const OcrElement &word = result.words[i];
        // The order matters: lineIndex is an optional, tested before it is read, and its range is
        // checked before it indexes the lines. Merged words must point to lines added after the
        // page's own, or their spans would cut text from the wrong line.
        QVERIFY(word.lineIndex && *word.lineIndex >= pageLines && *word.lineIndex < result.lines.size());
        const QString line = result.lines[*word.lineIndex].text;
        QCOMPARE(line.mid(*word.charStart, *word.charEnd - *word.charStart), word.text);
        if (word.text == "PAID" && stamp[0].rect.adjusted(-10, -10, 10, 10).contains(word.rect.toQRectF().toRect()))
            stampFound = true;
    }
    QVERIFY2(stampFound, "the stamp word is missing or misplaced");
}

void TesseractOcrTest::appClientReachesTesseractOverTheHostMessenger()
{
    const QStringList text{"Tenant Margaret Olsen", "Lease signed on 12 May"};
    const DrawnPage page = drawPage(text, QSize(1700, 400));
    const QString path = save(page.image, m_dir.filePath("wired.png"), "PNG");

    // As the program wires it: the host's handlers on its end, the module's client on the other.
    auto [host, app] = BinaryMessenger::createPair();
    registerHostChannels(host);
    // This setting is global to the process, so it has to be cleared on both ways out of the call,
    // or later code would go on using this test's messenger. The client takes no messenger
    // argument and is therefore created after it is set.
    setAppMessenger(app);
    const VisionOcrChannel client;
    OcrResult result;
    try {
        result = test::await(client.extractText(path));
    } catch (...) {
        setAppMessenger(nullptr);
        throw;
    }
    setAppMessenger(nullptr);

    QCOMPARE(result.fullText, text.join('\n'));
    QCOMPARE(result.lines.size(), 2);
    for (const DrawnWord &drawn : page.words) {
        // Text and place are tested on the same word, so a right reading in the wrong spot does
        // not count.
        const auto match = std::find_if(result.words.begin(), result.words.end(), [&](const OcrElement &word) {
            return word.text == drawn.text && drawn.rect.adjusted(-8, -8, 8, 8).contains(word.rect.toQRectF().toRect());
        });
        QVERIFY2(match != result.words.end(), qPrintable(QString("\"%1\" not found where it was drawn").arg(drawn.text)));
        QVERIFY(match->lineIndex && *match->lineIndex < result.lines.size());
    }

    // The host installs nothing on the file-open channel: the module's question goes unanswered.
    bool notImplemented = false;
    try {
        // Goes straight to the app end, which is still alive here although it is no longer the
        // module's messenger.
        test::await(MethodChannel(fileOpenChannelName(), app).invokeMethod("getInitialFile"));
    } catch (const MethodChannelError &e) {
        notImplemented = e.isNotImplemented();
    }
    QVERIFY(notImplemented);
}

// Tesseract's word images skip the PNG round trip inside the library: the recogniser gets the
// same pixels, so every word, box and confidence-borne choice stays as it was.
void TesseractOcrTest::uncompressedWordImagesReadTheSameWords()
{
    const QStringList text{"Patient: Maria Lopez", "Email: maria.lopez@example.com", "SSN: 123-45-6789",
                           "Phone: (312) 555-0148", "Date of birth: 04/12/1961"};
    QImage page = drawPage(text, QSize(1700, 700)).image;
    // Grain, so that the word images are not flat white and black.
    for (int y = 0; y < page.height(); ++y)
        for (int x = (y * 7) % 5; x < page.width(); x += 5)
            page.setPixel(x, y, qRgb(235, 235, 235) & page.pixel(x, y));
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    // Both runs use the same engine and page, so the switch is the one thing that differs.
    // Position and size are part of each string, so a shifted box fails the comparison as a
    // changed word would.
    const auto read = [&](bool uncompressed) {
        WordImageEncoding::uncompressed = uncompressed;
        QStringList words;
        for (const RecognisedLine &line : engine.read(page).lines)
            for (const RecognisedWord &word : line.words)
                words << QString("%1 %2,%3 %4x%5").arg(word.text).arg(word.x).arg(word.y).arg(word.width).arg(word.height);
        return words;
    };
    // Without a rise in this counter the test would prove nothing: if the program's writer were
    // not reached, both runs would take the same path and agree.
    const long before = WordImageEncoding::uncompressedWrites;
    const QStringList uncompressed = read(true);
    QVERIFY2(WordImageEncoding::uncompressedWrites > before, "Tesseract's word images do not reach the program's writer");
    const QStringList png = read(false);
    // Set back before the checks, since a failing one returns at once and the switch is shared by
    // the whole process.
    WordImageEncoding::uncompressed = true;
    QCOMPARE(uncompressed, png);
    // The five lines hold 3 + 2 + 2 + 3 + 4 = 14 words. The count keeps two equally empty or
    // incomplete readings from passing as equal.
    QCOMPARE(uncompressed.size(), text.join(' ').split(' ').size());

    // What the host logs at start: the writer reached here, and the switch that turns it off.
    QCOMPARE(WordImageEncoding::probe(),
             QStringLiteral("word images go to the recogniser uncompressed (Leptonica's PNG writer replaced)"));
    qputenv("QUENDRAL_WORD_IMAGES", "png");
    const QString off = WordImageEncoding::probe();
    // probe sets the switch as well as returning the text, so its state is noted before the switch
    // and the variable are put back for later tests.
    const bool switchedOff = !WordImageEncoding::uncompressed;
    qunsetenv("QUENDRAL_WORD_IMAGES");
    WordImageEncoding::uncompressed = true;
    QCOMPARE(off, QStringLiteral("word images go to the recogniser as PNG (QUENDRAL_WORD_IMAGES=png)"));
    QVERIFY(switchedOff);
}

// The threads that recognise keep the program's priority, so that they keep their share against
// other programs: they make way for the window by waiting instead (see the page parts tests).
void TesseractOcrTest::workersKeepTheCallersPriority()
{
    // On Linux the nice value belongs to a thread, and 0 asks for the calling one. It is taken
    // before the recognition so that a change to this thread would be noticed too.
    const int own = getpriority(PRIO_PROCESS, 0);
    const QString path = save(drawPage({"Account 4471902"}, QSize(1200, 300)).image, m_dir.filePath("priority.png"), "PNG");
    QCOMPARE(extractText(m_app, path).toMap().value("fullText").toString(), QString("Account 4471902"));
    QList<int> niceValues;
    // Linux lists one folder here for each live thread of the process. The page is read first, so
    // that threads started for it can be among them.
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + task + "/stat");
        // A thread may end between the listing and this open; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The thread's name is the second field, in brackets, and may itself hold spaces or
        // brackets, so the split starts after the last ")" and the space behind it. fields[0] is
        // then field 3 of the line, and the nice value, field 19, is fields[16].
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            niceValues << fields[16].toInt();
    }
    QCOMPARE(getpriority(PRIO_PROCESS, 0), own);
    // With no values the loop below would check nothing and pass.
    QVERIFY(!niceValues.isEmpty());
    for (const int nice : std::as_const(niceValues))
        QCOMPARE(nice, own);
}

void TesseractOcrTest::languageNamesFollowTesseract_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("tesseract");
    // ISO 639-2 has two codes for some languages, such as "ger" and "deu"; Tesseract's data files
    // use the second kind.
    QTest::newRow("German is deu, not ger") << "de-DE" << "deu";
    QTest::newRow("English") << "en-US" << "eng";
    QTest::newRow("French is fra") << "fr" << "fra";
    // The two Chinese rows reach their script differently: this one names it as Hant, while zh-CN
    // names only a region, from which the script has to be derived.
    QTest::newRow("Traditional Chinese") << "zh-Hant-TW" << "chi_tra";
    QTest::newRow("Simplified Chinese") << "zh-CN" << "chi_sim";
    QTest::newRow("Norwegian Bokmål is nor") << "nb-NO" << "nor";
    QTest::newRow("C locale names no language") << "C" << "";
}

void TesseractOcrTest::languageNamesFollowTesseract()
{
    QFETCH(QString, locale);
    QFETCH(QString, tesseract);
    // Called on the class, so this mapping is tested without creating an engine.
    QCOMPARE(TesseractOcrEngine::tesseractLanguage(locale), tesseract);
}
