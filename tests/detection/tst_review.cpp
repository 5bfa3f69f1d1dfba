/*
 * Tests the review, which reads the redacted pages again by OCR and reports whether a name still
 * shows. ReviewDoc holds the bridge, the canvases and a fake OCR host. setUpPage() writes a page
 * with a grey word and covers it as a one-letter code says, publish() then hands the pages to the
 * bridge, and review() runs the intent. The fake host reports the text if any grey ink is left in
 * the image it gets, so the reply depends on what the black-outs cover. Other tests compare the
 * composed pixels with the export's or read drawn text with Tesseract.
 */
#include "tst_review.h"

#include "detection/redaction_toggles.h"

#include "../services/ocr/fake_ocr_host.h"
#include "await.h"
#include "blackouts.h"
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/redaction_intent.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "matching_fixture.h"
#include "services/export/export_service.h"
#include "services/ocr/ocr_service.h"
#include "base/temp_folder.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

using namespace quendral;

namespace {

// The fake recogniser reads a word wherever its grey ink still shows.
const QRgb kInk = qRgb(128, 128, 128);
const QRect kWideWord(100, 100, 300, 60);
// Both words fit the 700 by 500 page of inkedPage(). The tall one has the size of the wide one
// with its sides swapped, so a box turned by a quarter can cover it.
const QRect kTallWord(500, 100, 60, 300);

PageRect rectOf(const QRect &r)
{
    // Built from width and height because QRect::right() and bottom() lie one pixel inside the
    // true edge; using them would leave a line of ink uncovered.
    return PageRect::fromXywh(r.x(), r.y(), r.width(), r.height());
}

QString fullyRedacted(const QString &target)
{
    return QStringLiteral("\u2705 \"%1\" appears fully redacted. OCR could not detect it in the redacted document.")
        .arg(target);
}

QString stillVisible(const QString &target, const QString &pages)
{
    return QStringLiteral("\u26A0\uFE0F \"%1\" may still be visible on %2. Please review and add manual redaction if needed.")
        .arg(target, pages);
}

// One pixel of the exact grey is enough, so a black-out that misses even an edge of the word
// counts as leaving it visible. The mask drops the top byte, which holds no colour in RGB32.
bool inkShows(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (kInk & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// An open document of page images whose pages are mounted on real canvas states wired to the
// engine as the workspace wires them, reviewed over a fake OCR host.
struct ReviewDoc {
    QTemporaryDir dir;
    // Declared before the bridge and so destroyed after it, because the bridge is given this
    // host's messenger.
    FakeOcrHost host;
    CopilotBridge bridge{nullptr};
    // Declared after the bridge, so the canvases go first while the store they are wired to still
    // exists.
    std::map<int, std::unique_ptr<ManualRedactionCanvasState>> canvases;
    QString visibleText = QStringLiteral("John Smith");
    // Path of each image the host was asked to read, in order. Tests use it to count the readings
    // and to check that the files are gone afterwards.
    QStringList seenFiles;
    // The bytes are copied while the host answers, because the files no longer exist once the
    // review has ended.
    QList<QByteArray> seenPng;

    ReviewDoc()
    {
        bridge.setOcrMessenger(host.app);
        // The lambda keeps a pointer to this object, so a ReviewDoc has to stay where it was
        // built. Tests that replace the answer must note the path themselves or call the original.
        host.answer = [this](int, const QString &path, const MethodResult &result) {
            seenFiles << path;
            QFile file(path);
            seenPng << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            const QImage image = QImage::fromData(seenPng.constLast());
            // The word and line lists are empty, so the review has to find the name in the full
            // text alone.
            QVariantMap reply{{QStringLiteral("fullText"), inkShows(image) ? visibleText : QStringLiteral("Page header")},
                              {QStringLiteral("words"), QVariantList{}},
                              {QStringLiteral("lines"), QVariantList{}}};
            result.success(reply);
        };
    }

    QString writePage(int page, const QImage &image)
    {
        const QString path = dir.filePath(QStringLiteral("page%1.png").arg(page));
        image.save(path);
        return path;
    }

    static QImage inkedPage(const QRect &word)
    {
        QImage image(700, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is returned.
        QPainter(&image).fillRect(word, QColor(kInk));
        return image;
    }

    ManualRedactionCanvasState &mount(int page)
    {
        auto state = wiredCanvas(bridge, page);
        // The reference is taken before the pointer moves into the map. It stays valid until the
        // same page is mounted again, which destroys the earlier state.
        ManualRedactionCanvasState &ref = *state;
        canvases[page] = std::move(state);
        return ref;
    }

    // Places detected boxes on the page as a pass does.
    void place(int page, const QList<PageRect> &rects, const QList<double> &angles, const QStringList &texts)
    {
        QList<Redaction> found;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            Redaction box;
            box.rect = rects[i];
            // value() fills in for short lists: a missing angle becomes 0 and a missing text stays
            // empty.
            box.angle = angles.value(i);
            box.text = texts.value(i);
            box.category = QStringLiteral("names");
            found.append(box);
        }
        bridge.store().place(page, found);
    }

    void publish(int pageCount, const QList<std::optional<QString>> &paths)
    {
        QList<Page> pages;
        for (int p = 0; p < pageCount; ++p) {
            // A path that is empty or past the end of the list makes a page that failed to load,
            // which the review then reports as not checked.
            const std::optional<QString> path = paths.value(p);
            Page page = path ? Page::loaded(*path) : Page::failed(QStringLiteral("not loaded"));
            // The text holds no name, so a name that is found comes from reading the image again
            // and not from the page's earlier text.
            page.text = QStringLiteral("page");
            pages.append(std::move(page));
        }
        bridge.setPages(pages);
    }

    IntentResult review(const QString &target)
    {
        // Waits until the review has ended. A DetectionError comes out of this call, which the
        // failure tests rely on.
        return test::await(bridge.executeIntent(RedactionIntent(RedactionAction::review, target)));
    }

    bool anyReviewFileLeft() const
    {
        for (const QString &path : seenFiles) {
            if (QFileInfo::exists(path))
                return true;
        }
        return false;
    }
};

// One page of a table row: how the word is inked and covered.
void setUpPage(ReviewDoc &doc, int page, QChar code, QList<std::optional<QString>> &paths)
{
    // The codes: a is a detected black-out, o one switched off by its text, k one removed, t a
    // turned box on the tall word, u the same box unturned, d a drawn box, r a drawn box removed
    // again. A dot leaves the word uncovered, and a minus gives a page without an image.
    const bool tall = code == u't' || code == u'u';
    const QRect word = tall ? kTallWord : kWideWord;
    // One entry is added per call, and publish() looks paths up by page number, so pages must be
    // set up in order from 0.
    paths.append(code == u'-' ? std::nullopt : std::optional<QString>(doc.writePage(page, ReviewDoc::inkedPage(word))));
    ManualRedactionCanvasState &canvas = doc.mount(page);
    const PageRect cover = rectOf(word);
    switch (code.unicode()) {
    case u'a':
    case u'o':
    case u'k':
        doc.place(page, {cover}, {0.0}, {QStringLiteral("John Smith")});
        break;
    case u't':
    case u'u': {
        // The unturned box of a word set vertically: wide, centred on the word.
        const PageRect box{cover.centerX() - 150, cover.centerY() - 30, cover.centerX() + 150, cover.centerY() + 30};
        // The tall word is centred on (530, 250), so the box is x 380 to 680 and y 220 to 280.
        // Turned by a quarter it covers x 500 to 560 and y 100 to 400, exactly the word. Unturned
        // it leaves the ink above 220 and below 280 in sight.
        doc.place(page, {box}, {code == u't' ? M_PI / 2 : 0.0}, {QStringLiteral("John Smith")});
        break;
    }
    case u'd':
    case u'r':
        canvas.addDrawnRect(cover);
        break;
    default:
        break;
    }
    QSet<QString> changed;
    // The text is given in lower case while the box says "John Smith"; the row for this code
    // expects the word to show again, so the match must ignore case.
    if (code == u'o')
        toggleRedactionsByText(canvas.store(), page, QStringLiteral("john smith"), false, changed);
    if (code == u'k')
        canvas.removeAiRect(cover);
    if (code == u'r')
        canvas.removeDrawnRect(0);
}

} // namespace

void ReviewTest::initTestCase()
{
    useTestPreferences();
}

void ReviewTest::findsWhatTheBlackOutsLeaveVisible_data()
{
    QTest::addColumn<QString>("pages"); // one code per page, see setUpPage
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("visibleText");
    // The whole message is compared, down to its punctuation and the page numbers, which count
    // from 1.
    QTest::addColumn<QString>("reply");

    const QString john = QStringLiteral("John Smith");
    QTest::newRow("active AI black-out hides the name") << "a" << john << john << fullyRedacted(john);
    QTest::newRow("AI black-out switched off shows it") << "o" << john << john << stillVisible(john, "page 1");
    QTest::newRow("AI black-out removed shows it") << "k" << john << john << stillVisible(john, "page 1");
    QTest::newRow("drawn black-out hides the name") << "d" << john << john << fullyRedacted(john);
    QTest::newRow("drawn black-out removed shows it") << "r" << john << john << stillVisible(john, "page 1");
    QTest::newRow("turned black-out covers a tall word") << "t" << john << john << fullyRedacted(john);
    QTest::newRow("same black-out unturned misses it") << "u" << john << john << stillVisible(john, "page 1");
    // Page 1 is covered and page 2 cannot be read. The reply may speak for page 1 but has to name
    // page 2 as not checked.
    QTest::newRow("page without an image is not passed as clean")
        << "a-" << john << john << fullyRedacted(john) + "\nNot checked: page 2.";
    QTest::newRow("no page examined is no assurance")
        << "--" << john << john
        << QStringLiteral("\u26A0\uFE0F \"John Smith\" could not be checked: no page was examined.\nNot checked: pages 1, 2.");
    QTest::newRow("found on one page says page") << "a.a" << john << john << stillVisible(john, "page 2");
    QTest::newRow("found on two pages says pages") << ".a." << john << john << stillVisible(john, "pages 1, 3");
    // The search uses "John" without the spaces, while the reply quotes the target with them.
    QTest::newRow("needle trimmed, target quoted as typed")
        << "." << "  John " << john << stillVisible("  John ", "page 1");
    QTest::newRow("name broken over two lines is found")
        << "." << john << "Report for John\nSmith, today" << stillVisible(john, "page 1");
    QTest::newRow("case does not hide it") << "." << "JOHN smith" << john << stillVisible("JOHN smith", "page 1");
    const QString kim = QStringLiteral("David Kim");
    // Page 2 shows "David" but not "Kim". Part of a name is still reported, with the readable word
    // and its page, unlike the next row, where both words are readable.
    QTest::newRow("one word of the name readable is named with its page")
        << "a." << kim << "Patient David, age 42"
        << QStringLiteral("\u26A0\uFE0F \"David Kim\" may still be visible on page 2: \"David\" on page 2. Please "
                          "review and add manual redaction if needed.");
    // The words stand in the other order with a comma and a bracket beside them. Both are still
    // found, so the plain message without a word list is expected.
    QTest::newRow("words read apart and with OCR punctuation still show the name")
        << "." << kim << "Kim, David (patient)" << stillVisible(kim, "page 1");
    // "Kim" is compared with whole words, so the start of "Kimball" does not count.
    QTest::newRow("a longer word is not the name's word")
        << "." << kim << "Dr. Kimball" << fullyRedacted(kim);
    // The page has "J." but no "Smith". A single initial is not reported as part of the name.
    QTest::newRow("an initial alone is no readable name") << "." << "J. Smith" << "J. Doe" << fullyRedacted("J. Smith");
    // The first page's word is covered and still the page is listed: an empty target matches any
    // page that was examined, whatever its text.
    QTest::newRow("empty target matches every examined page") << "a.-" << "" << john
                                                               << stillVisible("", "pages 1, 2") + "\nNot checked: page 3.";
}

void ReviewTest::findsWhatTheBlackOutsLeaveVisible()
{
    QFETCH(QString, pages);
    QFETCH(QString, target);
    QFETCH(QString, visibleText);
    QFETCH(QString, reply);

    ReviewDoc doc;
    doc.visibleText = visibleText;
    QList<std::optional<QString>> paths;
    for (int p = 0; p < pages.size(); ++p)
        setUpPage(doc, p, pages[p], paths);
    doc.publish(int(pages.size()), paths);

    const IntentResult result = doc.review(target);
    QCOMPARE(result.message, reply);
    QCOMPARE(result.target.value_or(QStringLiteral("<none>")), target);
    QVERIFY(result.matchedTexts.isEmpty());
    // The bridge must be free for the next command and the temporary images deleted, whatever the
    // reply was.
    QVERIFY(!doc.bridge.busy());
    QVERIFY(!doc.anyReviewFileLeft());
    for (const QString &file : std::as_const(doc.seenFiles))
        QVERIFY2(QFileInfo(file).fileName().startsWith(QLatin1String("quendral_review_")), qPrintable(file));
    // The review changes nothing: the canvases keep their black-outs.
    for (const auto &[page, canvas] : doc.canvases)
        QCOMPARE(canvas->blackouts().size(),
                 qsizetype(QStringLiteral("adtu").contains(pages[page]) ? 1 : 0));
}

void ReviewTest::ocrFailureEndsTheReviewAndLeavesNoFile()
{
    ReviewDoc doc;
    // The original answer is copied first. Calling doc.host.answer from inside its replacement
    // would call the replacement itself.
    auto answer = doc.host.answer;
    doc.host.answer = [&doc, answer](int index, const QString &path, const MethodResult &result) {
        if (index == 0) {
            answer(index, path, result);
            return;
        }
        // The path is noted here because the original answer, which does so for page 1, is not
        // called for this one. Without it the check for left-over files would miss the failed
        // page.
        doc.seenFiles << path;
        result.error(QStringLiteral("OCR_ERROR"), QStringLiteral("The recogniser failed."));
    };
    QList<std::optional<QString>> paths;
    for (int p = 0; p < 3; ++p)
        setUpPage(doc, p, u'.', paths);
    doc.publish(3, paths);

    try {
        (void)doc.review(QStringLiteral("John Smith"));
        QFAIL("the review answered although the OCR of page 2 failed");
    } catch (const DetectionError &e) {
        QVERIFY2(e.message().contains(QLatin1String("The recogniser failed.")), qPrintable(e.message()));
    }
    // One reading succeeded and one failed; the error ends the review before the third page is
    // handed over.
    QCOMPARE(doc.seenFiles.size(), 2); // page 3 is not examined
    QVERIFY(!doc.anyReviewFileLeft());
    QVERIFY(!doc.bridge.busy());
}

// While a page is read again, the engine's progress and the caller's say which page it is.
void ReviewTest::saysWhichPageItReadsAgain()
{
    ReviewDoc doc;
    QStringList whileReading;
    auto answer = doc.host.answer;
    doc.host.answer = [&doc, &whileReading, answer](int index, const QString &path, const MethodResult &result) {
        // Read before the answer is given, while the review is still waiting for this page.
        whileReading << doc.bridge.progressText();
        answer(index, path, result);
    };
    QList<std::optional<QString>> paths;
    // The number of paths so far is the index of the next page, since each call adds one entry.
    for (const QChar code : QStringLiteral("a-a"))
        setUpPage(doc, int(paths.size()), code, paths);
    doc.publish(3, paths);

    QStringList told;
    const IntentResult result = test::await(doc.bridge.executeIntent(
        RedactionIntent(RedactionAction::review, QStringLiteral("John Smith")),
        [&told](int step, int total, const QString &text) { told << QStringLiteral("%1/%2 %3").arg(step).arg(total).arg(text); }));
    // The page without an image is not read, and is not said to be.
    QCOMPARE(told, (QStringList{"1/3 Reading page 1 of 3 again…", "3/3 Reading page 3 of 3 again…"}));
    QCOMPARE(whileReading, (QStringList{"Reading page 1 of 3 again…", "Reading page 3 of 3 again…"}));
    QCOMPARE(result.message, fullyRedacted(QStringLiteral("John Smith")) + QStringLiteral("\nNot checked: page 2."));
    QCOMPARE(doc.bridge.progressText(), QString());
}

void ReviewTest::unreadablePageImageFails()
{
    ReviewDoc doc;
    const QString broken = doc.dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file starts with a PNG signature but holds no image data, so it can be opened and the
    // failure comes from decoding it.
    file.write("\x89PNG\r\n\x1a\n truncated");
    file.close();
    doc.mount(0);
    doc.publish(1, {broken});
    QVERIFY_THROWS_EXCEPTION(DetectionError, doc.review(QStringLiteral("John")));
    // The error comes before anything is handed to the OCR host, so no path has been noted.
    QVERIFY(doc.seenFiles.isEmpty());
    QVERIFY(!doc.bridge.busy());
}

void ReviewTest::composesTheSamePixelsAsExport()
{
    ReviewDoc doc;
    QImage page(640, 480, QImage::Format_RGB32);
    // Neighbouring pixels differ, so a black-out placed a pixel off, or a page scaled on the way,
    // changes the comparison.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QList<std::optional<QString>> paths{doc.writePage(0, page)};
    ManualRedactionCanvasState &canvas = doc.mount(0);
    // The boxes cover the awkward cases: edges between pixels, a turned box, and one that reaches
    // past the 640 by 480 page.
    const QList<PageRect> ai{{100.3, 50.7, 220.2, 90.1}, {300, 200, 420, 230}, {600, 440, 700, 520}};
    const QList<double> angles{0.0, 0.35, -1.2};
    doc.place(0, ai, angles, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const PageRect drawn{20.5, 300.5, 80.25, 340};
    canvas.addDrawnRect(drawn);
    doc.publish(1, paths);
    (void)doc.review(QStringLiteral("John"));
    QVERIFY(!doc.seenPng.isEmpty()); // the page first; the stamp scan's crops of this colourful page follow
    const QImage reviewed = QImage::fromData(doc.seenPng.front()).convertToFormat(QImage::Format_RGB888);

    // The drawn box goes last with angle 0, matching the store, which lists detected boxes before
    // drawn ones. Boxes and angles are parallel lists and must keep the same length.
    const QImage exported =
        ExportService::_compositePage(*paths[0], test::blackouts(ai + QList<PageRect>{drawn}, angles + QList<double>{0.0}));
    QCOMPARE(exported.size(), reviewed.size());
    // Three bytes per pixel in RGB888, so 1920 here. QImage may pad its rows, so the padding is
    // left out of the comparison. The exported image is compared as it comes and therefore has to
    // have the same layout.
    const qsizetype rowBytes = qsizetype(reviewed.width()) * 3;
    for (int y = 0; y < reviewed.height(); ++y)
        QVERIFY2(std::memcmp(reviewed.constScanLine(y), exported.constScanLine(y), rowBytes) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(y)));
}

// Runs redact, reveal and review in turn on one document. The steps build on each other: the later
// checks hold only with the black-outs that the earlier commands left.
void ReviewTest::revealThenCheckATwoWordNameThroughTheRealEngine()
{
    // Tesseract reads "Kim," with its comma: reveal must take it as "Redact" did, and the
    // check must see the name although no black-out hides it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(50);
    const QFontMetrics metrics(font);
    QImage image(1700, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // drawText() takes the baseline, so adding the ascent puts the top of the line at y 200.
        painter.drawText(120, 200 + metrics.ascent(), QStringLiteral("Patient: David Kim, born in Ohio"));
    }
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    RegisterOcrChannel(hostEnd);
    ReviewDoc doc;
    // Replaces the fake messenger that the constructor set, so from here Tesseract answers and
    // seenFiles stays empty.
    doc.bridge.setOcrMessenger(appEnd);
    const QString path = doc.writePage(0, image);
    ManualRedactionCanvasState &canvas = doc.mount(0);
    doc.publish(1, {path});
    const OcrResult ocr = test::await(OcrService(appEnd).extractText(path));
    // Checks the premise of the test: without the comma attached to "Kim", the rest would pass
    // without trying the hard case.
    QVERIFY2(ocr.fullText.contains(QLatin1String("Kim,")), qPrintable(ocr.fullText));
    // Sets the page a second time, now with the text and words that were read. The placeholder
    // text from publish() holds no name to redact.
    doc.bridge.setPages({test::pageOf(ocr, path)});

    const QString name = QStringLiteral("David Kim");
    (void)test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, name)));
    // One black-out for each word of the name; redacting "David" alone further down gives one.
    QCOMPARE(canvas.blackouts().size(), 2);
    QCOMPARE(doc.review(name).message, fullyRedacted(name));

    (void)test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::reveal, name)));
    QCOMPARE(canvas.blackouts().size(), 0);
    // The store is asked as well as the canvas, so a box that vanished from the view but would
    // still be burnt in is noticed.
    QCOMPARE(rectsOf(doc.bridge.store().blackouts(0)).size(), 0);
    QCOMPARE(doc.review(name).message, stillVisible(name, QStringLiteral("page 1")));

    // "David" alone hidden again: the name is still not hidden, and the reply says by which word.
    (void)test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, QStringLiteral("David"))));
    QCOMPARE(canvas.blackouts().size(), 1);
    QCOMPARE(doc.review(name).message,
             QStringLiteral("\u26A0\uFE0F \"David Kim\" may still be visible on page 1: \"Kim\" on page 1. Please "
                            "review and add manual redaction if needed."));
}

void ReviewTest::realTesseractFindsTheUncoveredPage()
{
    // A 300 dpi page (12 pt DejaVu Sans) with the name on it.
    QFont font(QStringLiteral("DejaVu Sans"));
    // 12 points at 300 dots per inch are 12 / 72 * 300 = 50 pixels.
    font.setPixelSize(50);
    const QFontMetrics metrics(font);
    const QString name = QStringLiteral("John Smith");
    QImage image(1700, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(120, 200 + metrics.ascent(), QStringLiteral("Patient: ") + name);
    }
    // The name starts where "Patient: " ends, measured with the font that drew it, so the box
    // follows the text if the font changes.
    const int nameLeft = 120 + metrics.horizontalAdvance(QStringLiteral("Patient: "));
    // Leaves 4 pixels on each side: the line starts at y 200, so the box starts at 196, and width
    // and height grow by 8.
    const PageRect nameBox = PageRect::fromXywh(nameLeft - 4, 196, metrics.horizontalAdvance(name) + 8,
                                                metrics.height() + 8);

    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    RegisterOcrChannel(hostEnd);
    ReviewDoc doc;
    doc.bridge.setOcrMessenger(appEnd);
    // Both pages hold the same image and differ in the black-out alone, so a reply that names page
    // 2 and not page 1 shows that the drawn box hid the name from Tesseract.
    QList<std::optional<QString>> paths{doc.writePage(0, image), doc.writePage(1, image)};
    doc.mount(0).addDrawnRect(nameBox);
    doc.mount(1);
    doc.publish(2, paths);

    const IntentResult result = doc.review(name);
    QCOMPARE(result.message, stillVisible(name, QStringLiteral("page 2")));
}
