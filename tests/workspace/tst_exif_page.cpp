// A photographed page stored a quarter-turn off, upright only with its EXIF orientation applied,
// through intake, the host's Tesseract engine, the engine's black-out and the page canvas.
#include "await.h"
#include "page_fixture.h"

#include "channel/binary_messenger.h"
#include "detection/redaction_intent.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "services/ocr/ocr_service.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;

namespace {

const QStringList kLines{"Tenancy agreement for the flat", "Tenant Margaret Olsen of Leeds", "Rent is due monthly",
                         "Signed in the presence of",   "a witness on the day below", "Deposit held in the scheme",
                         "Notice period two months",     "Keys returned at the end"};

// Only the dialog is needed: the page is picked, nothing else asks.
struct PickOnly : FileDialogs {
    QStringList pick;
    QCoro::Task<QStringList> pickDocuments() override { co_return pick; }
};

// Brightest channel of the darkest and of the lightest pixel inside the rectangle.
std::pair<int, int> darkestAndLightest(const QImage &image, const QRect &rect)
{
    int darkest = 255;
    int lightest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int value = std::max({c.red(), c.green(), c.blue()});
            darkest = std::min(darkest, value);
            lightest = std::max(lightest, value);
        }
    }
    return {darkest, lightest};
}

} // namespace

class ExifPageTest : public QObject {
    Q_OBJECT
private slots:
    void turnedPhotoIsReadRecognisedAndCoveredUpright();
};

void ExifPageTest::turnedPhotoIsReadRecognisedAndCoveredUpright()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DrawnPage upright = drawPage(kLines, QSize(1700, 1100));
    const auto known = std::find_if(upright.words.begin(), upright.words.end(),
                                    [](const DrawnWord &w) { return w.text == QLatin1String("Margaret"); });
    QVERIFY(known != upright.words.end());

    // Stored turned a quarter to the left; orientation 6 says to turn it right for display.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(upright.image.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG", 100));
    const QByteArray photo = withExifOrientation6(jpeg);
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(photo), photo.size());
    }
    {
        QImageReader stored(path);
        stored.setAutoTransform(false);
        QCOMPARE(stored.size(), QSize(1100, 1700));
    }

    auto [host, app] = BinaryMessenger::createPair();
    RegisterOcrChannel(host);
    auto ocr = std::make_shared<OcrService>(app);
    WorkspaceServices services;
    services.extractText = [ocr](QString imagePath) { return ocr->extractText(imagePath); };
    PickOnly dialogs;
    WorkspacePorts ports;
    ports.fileDialogs = &dialogs;
    TempFolder temp(dir.filePath(QStringLiteral("tmp")));
    LibraryService library(dir.filePath(QStringLiteral("library")));
    test::await(library.init());
    AiService ai;
    PendingFilePath pending;
    WorkspaceController controller(services, ports, library, ai, pending, temp);
    controller.start();

    dialogs.pick = {path};
    test::await(controller._pickDocument());
    QCOMPARE(controller.imagePaths().size(), 1);
    test::await(controller._runAiShield());
    QVERIFY(controller.failedPages().isEmpty());

    // The size the page is recorded with is the turned one, not the stored one.
    QCOMPARE(controller.pages().value(0).pixelSize, QSize(1700, 1100));

    // The word's box lies on the word in the upright image.
    const Page &result = controller.pages().at(0);
    const auto word = std::find_if(result.words.begin(), result.words.end(),
                                   [](const OcrElement &w) { return w.text == QLatin1String("Margaret"); });
    QVERIFY2(word != result.words.end(), qPrintable(result.text));
    const QRect box = word->rect.toQRectF().toAlignedRect();
    QVERIFY2(known->rect.adjusted(-10, -10, 10, 10).contains(box),
             qPrintable(QStringLiteral("box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage turned = reader.read();
    QCOMPARE(turned.size(), QSize(1700, 1100));
    QVERIFY2(darkestAndLightest(turned, box).first < 80, "no ink under the word's box in the upright image");

    // The engine blacks the name out where the OCR put it, on the canvas the page shows.
    const IntentResult redacted =
        test::await(controller.bridge().executeIntent(RedactionIntent(RedactionAction::redact, QStringLiteral("Margaret"))));
    ManualRedactionCanvasState *state = controller.canvasAt(0);
    QVERIFY(state);
    QVERIFY2(!state->blackouts().isEmpty(), qPrintable(redacted.message));

    ManualRedactionCanvas canvas(state, controller.imagePaths().at(0));
    canvas.resize(850, 550);
    canvas.show();
    if (!canvas.isImageLoaded()) {
        QSignalSpy loaded(&canvas, &ManualRedactionCanvas::imageLoaded);
        QVERIFY(loaded.wait(20000));
    }
    QCOMPARE(canvas.imageSize(), QSize(1700, 1100));
    const CanvasMapping mapping = canvas.mapping();
    QVERIFY(mapping.isValid());

    QImage painted(canvas.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    canvas.render(&painted);
    const QRect onCanvas = mapping.toCanvasRect(word->rect).toAlignedRect().adjusted(1, 1, -1, -1);
    QVERIFY(!onCanvas.isEmpty());
    QVERIFY2(darkestAndLightest(painted, onCanvas).second < 24, "the word still shows through its black-out");
    // Right of every line the page is still paper: the black-out is where the word is.
    const QRect beside(QPoint(650, onCanvas.top()), onCanvas.size());
    QVERIFY(darkestAndLightest(painted, beside).second > 200);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ExifPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exif_page.moc"
