/*
 * Drives WorkspaceController through intake, scan, OCR warning, library save, close and hand-over,
 * with fake dialogs, prompts and OCR supplied by a Rig. Files reach the controller in two ways:
 * pickAndWait answers the file dialog, and setting the pending path plays a file handed over by
 * the shell. Results are read from the controller, the library and the temporary folder, and from
 * the snack bars, prompts and routes the fake ports record. Latches hold a flow at a chosen point
 * so that something else can happen in the middle of it; a held flow has to be released before it
 * is awaited, or the await cannot end.
 */
#include "tst_workspace_controller.h"

#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "file_bytes.h"
#include "workspace_fixture.h"
#include "worker_pool_hold.h"

#include "scripted_model_runtime.h"
#include "workspace/workspace_ports.h"

#include <QDir>
#include <QtEndian>

#include <memory>

using namespace quendral;
using namespace wstest;

namespace {

// A model file that comes (or fails) only when the test says so.
struct HeldModelSource final : ModelFileSource {
    std::shared_ptr<Latch> gate = std::make_shared<Latch>();
    // Raised before the wait, so a start that is still held already shows in the count.
    int calls = 0;
    QCoro::Task<QString> obtainModelFile(ProgressCallback) override
    {
        ++calls;
        // The coroutine keeps its own share of the latch, which therefore stays alive during the
        // wait even if the member is replaced.
        auto held = gate;
        co_await held->wait();
        throw ModelDownloadError(QStringLiteral("offline"));
    }
};

// Sets the dialog's answer before the intake starts, then runs the intake to its end, so callers
// can check the result at once.
void pickAndWait(Rig &rig, const QStringList &files)
{
    rig.ports.pick = files;
    test::await(rig.c()._pickDocument());
}

// Computes the CRC-32 that PNG chunks carry, one bit at a time: the register starts with all bits
// set and is inverted at the end.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast a signed char of 0x80 or more would be sign-extended and would disturb
        // the upper 24 bits of the register too.
        crc ^= quint8(c);
        // The subtraction gives all ones when the lowest bit is set and zero when it is not, so
        // the constant is mixed in only for a set bit, with no branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the highest byte first, the order PNG uses: 30000 is 0x7530 and becomes the bytes 00 00
// 75 30.
void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Builds length, type, data and checksum in that order. The length counts the data alone, while
// the checksum covers type and data; swapping these would make every chunk invalid.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    appendBigEndian(chunk, quint32(data.size()));
    chunk += type + data;
    appendBigEndian(chunk, crc32Of(type + data));
    return chunk;
}

// A real image bomb: 30000 × 30000 one-bit pixels, all zero, deflated to about 100 KB.
QByteArray pngBomb()
{
    // Divisible by 8, so a row of one-bit pixels fills exactly 3750 bytes with no part byte left
    // over.
    constexpr int side = 30'000;
    QByteArray header;
    appendBigEndian(header, side);
    appendBigEndian(header, side);
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // depth 1, grey, deflate, no filter, no interlace
    // Each row is one filter byte and 3750 bytes of pixels, which makes 30000 × 3751 = 112,530,000
    // bytes before compression.
    const QByteArray rows(qsizetype(side) * (1 + side / 8), '\0');
    // qCompress puts a four-byte length before the zlib stream. PNG has no place for it, so mid(4)
    // drops it.
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(rows, 9).mid(4)) + pngChunk("IEND", {});
}

// The folder goes when dir is destroyed on return, so the file is handed back as bytes and not as
// a path.
QByteArray noisePngBytes()
{
    QTemporaryDir dir;
    return test::readAll(writeNoisePng(dir.filePath(QStringLiteral("n.png"))));
}

// A picture that is no PNG or JPEG: a one-pixel GIF, padded past the intake's floor.
QByteArray gifBytes()
{
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B";
    // The length is passed because the data holds zero bytes, at which a plain C string would end;
    // the minus one leaves out the literal's own closing zero.
    return QByteArray(gif, sizeof gif - 1) + QByteArray(60'000, '\0');
}

} // namespace

// Picks a PDF and two images in one go and expects the pages in pick order: 0 to 2 from the PDF, 3
// from a.png and 4 from b.PNG.
void WorkspaceControllerTest::intakeKeepsOrderAndSizes()
{
    Rig rig;
    const QString pdf = writePdf(rig.path(QStringLiteral("three.pdf")), 3);
    const QString a = writeBytes(rig.path(QStringLiteral("a.png")), 50'000);
    const QString b = writeNoisePng(rig.path(QStringLiteral("b.PNG")));
    pickAndWait(rig, {pdf, a, b});

    WorkspaceController &c = rig.c();
    QCOMPARE(c.imagePaths().size(), 5);
    QCOMPARE(c.pageCount(), 5);
    for (int page = 0; page < 5; ++page)
        QVERIFY(c.canvasAt(page));
    // The first picked file names the document, although the other files add pages to it.
    QCOMPARE(c.documentPath(), std::optional<QString>(pdf));
    QVERIFY(!c.isProcessing());
    QCOMPARE(c.view(), WorkspaceView::rawWithToolbar);
    QVERIFY(c.imagePaths()[0].endsWith(QLatin1String(".jpg")));
    // Copies keep the bytes, a lower-cased extension and the prefix; every page is a temp file.
    QVERIFY(QFileInfo(c.imagePaths()[3]).fileName().startsWith(QLatin1String("quendral_import_")));
    QVERIFY(c.imagePaths()[4].endsWith(QLatin1String(".png")));
    QFile copy(c.imagePaths()[3]);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QFile original(a);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original.readAll());
    // Equal lists show that each page on screen is a file in the controller's own care, which a
    // close may delete, and not the user's file.
    QCOMPARE(c.tempFiles(), c.imagePaths());
    QVERIFY(rig.ports.snacks.isEmpty());
    // Every page has its canvas state for the engine from the start.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(c.canvasAt(i)->pageIndex(), i);
}

// The bound is 32 pixels on each side. Rows sit just on and just below it, and a long second side
// does not make up for a short first one.
void WorkspaceControllerTest::intakeRefusals_data()
{
    QTest::addColumn<QList<QSize>>("sizes"); // of the picked images, in pixels
    QTest::addColumn<int>("pages");
    QTest::newRow("a 300 dpi bilevel letter page of a few kilobytes is a page") << QList<QSize>{{2550, 3300}} << 1;
    QTest::newRow("a 200 dpi page is a page") << QList<QSize>{{1700, 2200}} << 1;
    QTest::newRow("32 × 32 pixels is a page") << QList<QSize>{{32, 32}} << 1;
    QTest::newRow("31 pixels across is refused") << QList<QSize>{{31, 4000}} << 0;
    QTest::newRow("31 pixels down is refused") << QList<QSize>{{4000, 31}} << 0;
    // Files 0 and 2 are refused and file 1 is the only page. The last file is a refused one, so
    // the hand-over half of the test takes its refusal path with a document open.
    QTest::newRow("one bar per refused file") << QList<QSize>{{16, 16}, {2550, 3300}, {20, 300}} << 1;
}

// Picks blank images of the given sizes, works out the expected refusals from the same 32-pixel
// bound, then hands the last file over and expects the same verdict in other words.
void WorkspaceControllerTest::intakeRefusals()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, pages);
    Rig rig;
    QStringList files;
    QStringList refusals;
    // Used only when the last file is itself refused, in which case it holds that file's size.
    QString lastRefused;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Blank bilevel pages: a few kilobytes however many pixels they have.
        const QString name = QStringLiteral("img%1.png").arg(i);
        QImage image(sizes[i], QImage::Format_Mono);
        image.fill(1);
        QVERIFY(image.save(rig.path(name)));
        // Keeps the premise true: the files are all small, so neither a refusal nor an acceptance
        // here can be put down to file size.
        QVERIFY(QFileInfo(rig.path(name)).size() < 50'000);
        files.append(rig.path(name));
        const QString size = QStringLiteral("%1 × %2 pixels").arg(sizes[i].width()).arg(sizes[i].height());
        if (sizes[i].width() < 32 || sizes[i].height() < 32) {
            refusals.append(QLatin1Char('"') + name + QStringLiteral("\" resolution is too low for text detection (") +
                            size + QStringLiteral("). Try scanning it at a higher resolution instead."));
            lastRefused = size;
        }
    }
    pickAndWait(rig, files);
    QCOMPARE(rig.c().imagePaths().size(), pages);
    QCOMPARE(rig.ports.snacks, refusals);
    // The path is that of the first pick even if that file was refused. The view goes by the pages
    // instead: with none it stays on the dashboard.
    QCOMPARE(rig.c().documentPath(), std::optional<QString>(files.first()));
    QCOMPARE(rig.c().view(), pages ? WorkspaceView::rawWithToolbar : WorkspaceView::dashboard);

    // Handed over from the shell: the same judgement, with its own text; a refused image leaves
    // the open document as it was.
    rig.ports.snacks.clear();
    const QStringList open = rig.c().imagePaths();
    rig.pending.setValue(files.last());
    // An emptied value only shows that the path was taken, so the end of processing is waited for
    // as well.
    WAIT_FOR(!rig.pending.value() && !rig.c().isProcessing());
    // An accepted file replaces the open document and does not add to it, so exactly one page is
    // then expected.
    const bool lastRefusedToo = sizes.last().width() < 32 || sizes.last().height() < 32;
    if (lastRefusedToo)
        QCOMPARE(rig.c().imagePaths(), open);
    else
        QCOMPARE(rig.c().imagePaths().size(), 1);
    QCOMPARE(rig.ports.snacks, lastRefusedToo ? QStringList{QStringLiteral("Image resolution is too low for text detection (") +
                                                            lastRefused + QStringLiteral(").")}
                                              : QStringList{});
}

// The damaged rows are cut or altered from one good PNG, which is itself the first row, so each
// differs from an accepted file in one known way.
void WorkspaceControllerTest::intakeChecksEveryImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // in the snack bar; empty: the image is a page
    const QByteArray png = noisePngBytes();
    // The cut files must still pass the test's own 50,000-byte check: two thirds of 100,000 bytes
    // is over 66,000.
    QVERIFY(png.size() > 100'000);
    const qsizetype lastIdat = png.lastIndexOf("IDAT");
    // The index points at the chunk's type, and the four bytes before the type are the length of
    // its data.
    const quint32 idatLength = qFromBigEndian<quint32>(png.constData() + lastIdat - 4);
    QByteArray badCrc = png;
    // The checksum follows four type bytes and the data. Inverting one of its bytes leaves the
    // pixel data whole, so the checksum is the only thing wrong.
    badCrc[lastIdat + 4 + idatLength] = char(~badCrc[lastIdat + 4 + idatLength]);

    QTest::newRow("a whole PNG is a page") << png << QString();
    QTest::newRow("a PNG cut short") << png.left(png.size() * 2 / 3) << QStringLiteral("damaged or incomplete");
    // Twelve bytes are exactly the closing chunk: four each for length, type and checksum, and no
    // data. All the pixel data is still there, yet the file must be refused.
    QTest::newRow("a PNG without its end") << png.left(png.size() - 12) << QStringLiteral("damaged or incomplete");
    QTest::newRow("a bad CRC in the last IDAT") << badCrc << QStringLiteral("damaged or incomplete");
    QTest::newRow("an image bomb") << pngBomb() << QStringLiteral("too large (30000 × 30000 pixels)");
    QTest::newRow("a GIF named .png") << gifBytes() << QStringLiteral("GIF image, not a PNG or JPEG");
    QTest::newRow("noise named .png") << QByteArray(60'000, 'x') << QStringLiteral("not a readable image");
}

// Sends the same bytes in through the dialog and then through a hand-over, since both ways must
// reach the same verdict. A refused file may leave neither a page nor a temporary copy.
void WorkspaceControllerTest::intakeChecksEveryImage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Each input is large enough that a refusal must come from its content and not from a small
    // file size.
    QVERIFY(bytes.size() >= 50'000);
    Rig rig;
    const QString path = rig.path(QStringLiteral("scan.png"));
    QVERIFY(test::writeBytes(path, bytes));
    const int pages = reason.isEmpty() ? 1 : 0;

    // Picked: the file adds no page and its bar gives the name and the reason.
    pickAndWait(rig, {path});
    QCOMPARE(rig.c().imagePaths().size(), pages);
    QCOMPARE(rig.c().tempFiles().size(), pages);
    if (pages) {
        QVERIFY(rig.ports.snacks.isEmpty());
    } else {
        QCOMPARE(rig.ports.snacks.size(), 1);
        QVERIFY2(rig.ports.snacks[0].startsWith(QStringLiteral("\"scan.png\" could not be opened. ")),
                 qPrintable(rig.ports.snacks[0]));
        QVERIFY2(rig.ports.snacks[0].contains(reason), qPrintable(rig.ports.snacks[0]));
        QCOMPARE(rig.c().view(), WorkspaceView::dashboard);
    }

    // Handed over from the shell: the same check.
    rig.ports.snacks.clear();
    rig.pending.setValue(path);
    WAIT_FOR(!rig.pending.value() && !rig.c().isProcessing());
    // An accepted file replaces the page it gave when picked, so the count stays at 1 and does not
    // grow to 2.
    QCOMPARE(rig.c().imagePaths().size(), pages);
    // One bar for a refused file, none for an accepted one.
    QCOMPARE(rig.ports.snacks.size(), 1 - pages);
    // No copy of a refused file is left in the temporary folder.
    if (!pages)
        QVERIFY(rig.c().tempFiles().isEmpty());
}

// Covers two failures of different reach: a failing dialog ends the intake with a general message,
// while a broken file costs only itself.
void WorkspaceControllerTest::dialogFailureSaysProcessingFailed()
{
    Rig rig;
    rig.ports.pickFails = true;
    test::await(rig.c()._pickDocument());
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("Processing failed.")});
    QCOMPARE(rig.c().view(), WorkspaceView::dashboard);

    // A broken PDF is skipped by name and reason, and the next file still comes in.
    rig.ports.pickFails = false;
    rig.ports.snacks.clear();
    // The name holds characters that have a meaning in HTML, so the exact comparison below also
    // shows that the message carries it unescaped.
    QFile broken(rig.path(QStringLiteral("a&<b>.pdf")));
    broken.open(QIODevice::WriteOnly);
    // The content begins like a PDF, so the expected message is about damage, unlike the PNG named
    // .pdf in handOver_data, which is said not to be a PDF.
    broken.write("%PDF-1.4 not really");
    broken.close();
    pickAndWait(rig, {broken.fileName(), writeBytes(rig.path(QStringLiteral("ok.png")), 60'000)});
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("Cannot open \"a&<b>.pdf\": the PDF file is damaged.")});
    QCOMPARE(rig.c().imagePaths().size(), 1);
}

// Refused rows carry the exact message. The row that opens has an empty one, since a successful
// hand-over says nothing.
void WorkspaceControllerTest::handOver_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content"); // "pdf", "png", "folder" or none
    QTest::addColumn<int>("pages");       // -1: refused, the open document stays
    QTest::addColumn<QString>("said");
    QTest::newRow("capital PDF extension opens") << QStringLiteral("SCAN.PDF") << QStringLiteral("pdf") << 2 << QString();
    QTest::newRow("missing file: says so") << QStringLiteral("gone.pdf") << QString() << -1
                                           << QStringLiteral("Cannot open \"gone.pdf\": there is no such file.");
    QTest::newRow("folder: says so") << QStringLiteral("folder.pdf") << QStringLiteral("folder") << -1
                                     << QStringLiteral("Cannot open \"folder.pdf\": it is a folder, not a file.");
    QTest::newRow("a PDF named .txt: says to rename it")
        << QStringLiteral("letter.txt") << QStringLiteral("pdf") << -1
        << QStringLiteral("Cannot open \"letter.txt\": it holds a PDF, but its name does not end in .pdf. Rename it "
                          "and open it again.");
    QTest::newRow("an image named .txt: what can be opened")
        << QStringLiteral("notes.txt") << QStringLiteral("png") << -1
        << QStringLiteral("Cannot open \"notes.txt\": only PDF, PNG and JPEG files can be opened.");
    QTest::newRow("no PDF named .pdf: refused before the open document goes")
        << QStringLiteral("notes.pdf") << QStringLiteral("png") << -1
        << QStringLiteral("Cannot open \"notes.pdf\": it is not a PDF file.");
}

// Opens an image first, so each row also shows what the hand-over does to a document already open:
// a refusal leaves it, a success replaces it.
void WorkspaceControllerTest::handOver()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(int, pages);
    QFETCH(QString, said);
    Rig rig;
    const QString image = writeBytes(rig.path(QStringLiteral("keep.png")), 60'000);
    pickAndWait(rig, {image});
    rig.ports.snacks.clear();
    const QString path = rig.path(name);
    // For the missing file the content is empty, no branch applies and nothing is created at the
    // path.
    if (content == QLatin1String("folder"))
        QDir().mkpath(path);
    else if (content == QLatin1String("pdf"))
        writePdf(path, 2);
    else if (content == QLatin1String("png"))
        writeBytes(path, 60'000);

    rig.pending.setValue(path);
    // No event loop turn has passed yet, so the controller must take the path inside setValue, for
    // refused files too.
    QVERIFY(!rig.pending.value());
    if (pages < 0) {
        // A refusal changes nothing else that could be waited for, so its snack bar is the sign
        // that the check is over.
        WAIT_FOR(!rig.ports.snacks.isEmpty());
        QCOMPARE(rig.ports.snacks, QStringList{said});
        QCOMPARE(rig.c().imagePaths().size(), 1);
        QCOMPARE(rig.c().documentPath(), std::optional<QString>(image));
        return;
    }
    // Being idle is not enough, as the old document may still be in place. That one has a single
    // page, so a count of 2 shows the new one has arrived.
    WAIT_FOR(!rig.c().isProcessing() && rig.c().imagePaths().size() == pages);
    QCOMPARE(rig.c().documentPath(), std::optional<QString>(path));
    QCOMPARE(rig.c().tempFiles().size(), pages);
    QCOMPARE(rig.ports.snacks, QStringList());
}

// Holds the file dialog open on a latch, hands a file over, and expects the dialog to be closed
// and its answer dropped.
void WorkspaceControllerTest::handOverClosesOpenDialogFirst()
{
    Rig rig;
    rig.ports.pickGate = std::make_shared<Latch>();
    rig.ports.pick = {writeBytes(rig.path(QStringLiteral("picked.png")), 60'000)};
    // The coroutine runs until it waits for the dialog. Its task is kept so that the overtaken
    // intake can be run to its end later.
    auto intake = rig.c()._pickDocument();
    QCOMPARE(rig.ports.openRoutes, 1);
    const QString handed = writePdf(rig.path(QStringLiteral("handed.pdf")), 1);
    rig.pending.setValue(handed);
    // Once the handed file is known to open.
    WAIT_FOR(rig.ports.pops == 1);
    // The test never opens pickGate itself, so this await ends only if closing the dialog also
    // releases the wait on it.
    test::await(std::move(intake));
    WAIT_FOR(!rig.c().isProcessing());
    // The dialog's answer belongs to the document that is gone.
    QCOMPARE(rig.c().documentPath(), std::optional<QString>(handed));
    QCOMPARE(rig.c().imagePaths().size(), 1);
    // A page rendered from a PDF is a .jpg, which tells handed.pdf from the picked PNG.
    QVERIFY(rig.c().imagePaths()[0].endsWith(QLatin1String(".jpg")));
}

// The path has to be pending before the controller exists, so the parts are put together here and
// not by a Rig.
void WorkspaceControllerTest::pendingBeforeStartOpensOnStart()
{
    QTemporaryDir dir;
    TempFolder temp(dir.filePath(QStringLiteral("tmp")));
    LibraryService library(dir.filePath(QStringLiteral("lib")));
    test::await(library.init());
    AiService ai;
    PendingFilePath pending;
    FakePorts ports;
    const QString path = writeBytes(dir.filePath(QStringLiteral("early.jpeg")), 70'000);
    pending.setValue(path);
    // Locals are destroyed in reverse order, so the ports, whose addresses are passed here,
    // outlive the controller.
    WorkspaceController c(WorkspaceServices{}, {&ports, &ports, &ports, &ports, nullptr}, library, ai, pending, temp);
    // Gives queued work a chance to run: the constructor must not open the file, neither at once
    // nor in a later turn of the loop.
    QTest::qWait(10);
    QVERIFY(c.imagePaths().isEmpty());
    c.start();
    WAIT_FOR(c.imagePaths().size() == 1 && !c.isProcessing());
    QVERIFY(!pending.value());
}

// Closing after a scan must undo the library's active id, the bridge's document and the temporary
// files, while the saved entry stays in the library.
void WorkspaceControllerTest::closeKeepsEntryAndClearsActiveDocument()
{
    Rig rig;
    pickAndWait(rig, {writeNoisePng(rig.path(QStringLiteral("page.png")))});
    test::await(rig.c()._runAiShield());
    QVERIFY(rig.c().libraryDocumentId());
    QCOMPARE(rig.library->activeDocumentId(), rig.c().libraryDocumentId());
    QVERIFY(rig.c().bridge().hasActiveDocument());
    // Taken before the close, which empties the list.
    const QString image = rig.c().imagePaths().first();

    rig.c()._closeDocument();
    QCOMPARE(rig.c().view(), WorkspaceView::dashboard);
    QVERIFY(!rig.c().documentPath());
    QVERIFY(!rig.library->activeDocumentId());
    QCOMPARE(rig.library->documents().size(), 1);
    QVERIFY(!rig.c().bridge().hasActiveDocument());
    // The event loop gets no turn after the close, so the page file must be gone by the time
    // _closeDocument returns.
    QVERIFY(!QFile::exists(image));
    QVERIFY(rig.c().tempFiles().isEmpty());
}

// The first column names the point at which the old flow is held. The second says what interrupts
// it there: a new document if true, a plain close if false.
void WorkspaceControllerTest::generation_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("handOver");
    QTest::newRow("close during render") << QStringLiteral("render") << false;
    QTest::newRow("hand-over during render") << QStringLiteral("render") << true;
    QTest::newRow("hand-over during scan") << QStringLiteral("scan") << true;
    QTest::newRow("close during scan") << QStringLiteral("scan") << false;
    QTest::newRow("hand-over with the OCR warning open") << QStringLiteral("warning") << true;
    QTest::newRow("close during the library save") << QStringLiteral("save") << false;
    QTest::newRow("hand-over during the library save") << QStringLiteral("save") << true;
}

// Stops a flow half way, interrupts it, lets it run on and checks that none of its late results
// reach the current state. The outcome is the same wherever it was held: one unscanned page after
// a hand-over, none after a close. Only the save rows also keep a library entry.
void WorkspaceControllerTest::generation()
{
    QFETCH(QString, when);
    QFETCH(bool, handOver);
    Rig rig;
    WorkspaceController &c = rig.c();
    const QString oldPdf = writePdf(rig.path(QStringLiteral("old.pdf")), 3);
    const QString next = writeBytes(rig.path(QStringLiteral("next.png")), 60'000);
    QStringList oldFiles;
    // Optional because each case starts its flow at a different point, while all of them share the
    // await near the end.
    std::optional<QCoro::Task<>> flow;
    std::optional<PoolHold> pool;

    if (when == QLatin1String("render")) {
        // The gate has to be in place before the intake starts, or the render could run past the
        // point to be tested.
        rig.renderGate = std::make_shared<Latch>();
        rig.ports.pick = {oldPdf};
        flow = c._pickDocument();
        WAIT_FOR(rig.renderCalls >= 1);
    } else {
        pickAndWait(rig, {oldPdf});
        // Remembered here because the interruption empties the controller's list, and the end of
        // the test looks for these files on disk.
        oldFiles = c.tempFiles();
        if (when == QLatin1String("warning")) {
            // One failed page is enough to bring up the warning, and holdAcknowledge then leaves
            // it unanswered.
            rig.ocr.failures[c.imagePaths()[1]] = QStringLiteral("OCR_ERROR: broken");
            rig.ports.holdAcknowledge = true;
        } else if (when == QLatin1String("save")) {
            // Held from before the scan until release() below, so the library's copy finds no free
            // thread in between.
            pool.emplace();
        } else {
            // Gating the first page alone is enough to keep the whole scan from finishing.
            rig.ocr.gates[c.imagePaths()[0]] = std::make_shared<Latch>();
        }
        flow = c._runAiShield();
        if (when == QLatin1String("warning"))
            WAIT_FOR(rig.ports.openRoutes == 1);
        else if (when == QLatin1String("save")) {
            // The scan is over and its entry begun; the library's copy waits for a thread.
            WAIT_FOR(c.hasScanned());
            // Leaves time in which a save that was not held would finish, so that the empty
            // library below proves the hold works.
            QTest::qWait(50);
            QVERIFY(rig.library->documents().isEmpty());
            QVERIFY(c.isProcessing());
        }
        else
            WAIT_FOR(rig.ocr.inFlight > 0);
    }

    if (handOver) {
        rig.pending.setValue(next);
        // The old PDF has three pages, so an idle controller with one page can only be showing the
        // new file.
        WAIT_FOR(!c.isProcessing() && c.imagePaths().size() == 1);
    } else {
        c._closeDocument();
    }
    // Let the old flow go on to its end.
    if (rig.renderGate)
        rig.renderGate->open();
    for (auto &[path, gate] : rig.ocr.gates)
        gate->open();
    // Counted before the pool is released. From here on the old flow has only its save to finish,
    // and that must add no snack bar.
    const int snacksBefore = int(rig.ports.snacks.size());
    if (pool)
        pool->release();
    // The old flow has to reach its end before the checks, or its late results could arrive after
    // them unnoticed.
    test::await(std::move(*flow));
    QTest::qWait(20);

    const int expectedPages = handOver ? 1 : 0;
    QCOMPARE(c.imagePaths().size(), expectedPages);
    QCOMPARE(c.pageCount(), expectedPages);
    // A page that does not exist has a null canvas, so the canvas must be there after a hand-over
    // and missing after a close.
    QCOMPARE(c.canvasAt(0) != nullptr, handOver);
    QVERIFY(c.scannedPageCount() == 0);
    for (const Page &page : c.pages())
        QVERIFY(page.text.isEmpty() && page.words.isEmpty() && page.lines.isEmpty() && page.pixelSize.isEmpty());
    QVERIFY(!c.hasScanned());
    QVERIFY(!c.isProcessing());
    QVERIFY(!c.libraryDocumentId());
    QVERIFY(!rig.library->activeDocumentId());
    if (when == QLatin1String("save")) {
        // The entry the old scan began is finished under the old file's name, and nothing of it
        // reaches the new document: no id, no disclaimer.
        QCOMPARE(rig.library->documents().size(), 1);
        QCOMPARE(rig.library->documents().first()->title, QStringLiteral("old"));
        QCOMPARE(rig.ports.snacks.size(), snacksBefore);
    } else {
        QVERIFY(rig.library->documents().isEmpty());
    }
    QCOMPARE(c.tempFiles().size(), expectedPages);
    if (handOver)
        QVERIFY(QFileInfo(c.tempFiles().first()).fileName().startsWith(QLatin1String("quendral_import_")));
    for (const QString &old : std::as_const(oldFiles))
        QVERIFY2(!QFile::exists(old), qPrintable(old));
    // No page image of the old document is left in the temporary folder.
    const QStringList left = QDir(rig.temp.path()).entryList(QDir::Files);
    // Counts what is on disk and not what the controller lists, so a page that was rendered but
    // never recorded would be found as well. After a hand-over the one file is the new page's
    // copy.
    QCOMPARE(left.size(), expectedPages);
}

// Cleanup must empty its list even when a removal fails; otherwise the dead path would stay among
// the temporary files.
void WorkspaceControllerTest::cleanupForgetsUndeletableFile()
{
    Rig rig;
    pickAndWait(rig, {writeBytes(rig.path(QStringLiteral("a.png")), 60'000), writeBytes(rig.path(QStringLiteral("b.png")), 60'000)});
    const QStringList files = rig.c().tempFiles();
    // The first is gone already; the second became a folder with content, which no file removal takes.
    QFile::remove(files[0]);
    // The file must go first, because mkpath cannot make a folder where a file stands.
    QFile::remove(files[1]);
    QDir().mkpath(files[1]);
    writeBytes(files[1] + QStringLiteral("/inside"), 1);
    test::await(rig.c()._cleanupTempImages());
    // The path still exists on disk, so the empty list means that it was forgotten and not that it
    // was deleted.
    QVERIFY(QFileInfo(files[1]).isDir());
    QVERIFY(rig.c().tempFiles().isEmpty());
}

// The cleanup must work on the files listed at the moment of closing. If it read the list later,
// it would delete the copy of b.png that the new intake had just made.
void WorkspaceControllerTest::cleanupBesideNewIntakeKeepsNewFiles()
{
    Rig rig;
    pickAndWait(rig, {writeBytes(rig.path(QStringLiteral("a.png")), 60'000)});
    const QString old = rig.c().tempFiles().first();
    // Close starts a cleanup it does not wait for; a new intake follows at once.
    rig.c()._closeDocument();
    pickAndWait(rig, {writeBytes(rig.path(QStringLiteral("b.png")), 60'000)});
    // Lets a cleanup that is still under way finish before the disk is checked.
    QTest::qWait(10);
    QVERIFY(!QFile::exists(old));
    QCOMPARE(rig.c().tempFiles().size(), 1);
    QVERIFY(QFile::exists(rig.c().tempFiles().first()));
}

void WorkspaceControllerTest::warningBody_data()
{
    // Page numbers as the message shows them, counted from 1.
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("fix");
    QTest::newRow("page 2 singular") << QList<int>{2} << QStringLiteral("OCR_ERROR: x") << QStringLiteral("OCR failed on page 2.") << false;
    QTest::newRow("pages 1 and 3 plural") << QList<int>{1, 3} << QStringLiteral("OCR_ERROR: x") << QStringLiteral("OCR failed on pages 1, 3.") << false;
    // The advice depends on the error text: a plain OCR_ERROR does not bring it, while an
    // unavailable engine and a missing language pack do.
    QTest::newRow("engine unavailable adds Fix") << QList<int>{1} << QStringLiteral("OCR_ENGINE_UNAVAILABLE: none") << QStringLiteral("OCR failed on page 1.") << true;
    QTest::newRow("language pack adds Fix") << QList<int>{3} << QStringLiteral("No OCR language pack installed") << QStringLiteral("OCR failed on page 3.") << true;
}

// Checks the message in pieces: a start that names the pages, a fixed middle, and an ending that
// is present only for some errors.
void WorkspaceControllerTest::warningBody()
{
    QFETCH(QList<int>, failing);
    QFETCH(QString, error);
    QFETCH(QString, start);
    QFETCH(bool, fix);
    Rig rig;
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files.append(writeBytes(rig.path(QStringLiteral("p%1.png").arg(i)), 60'000));
    pickAndWait(rig, files);
    // The rows count pages from 1 and the list from 0, so page 3 is entry 2.
    for (int page : failing)
        rig.ocr.failures[rig.c().imagePaths()[page - 1]] = error;
    test::await(rig.c()._runAiShield());
    // Failed pages count as scanned too, so the count is 3 whichever pages failed.
    QCOMPARE(rig.c().scannedPageCount(), 3);
    QCOMPARE(rig.c().failedPages(), failing);
    QVERIFY(rig.c().ocrFailureAcknowledged());
    // All failed pages share one prompt: pages 1 and 3 failing still ask once.
    QCOMPARE(rig.ports.prompts.size(), 1);
    const QString body = rig.c()._ocrFailureBody();
    // The prompt is recorded as title, bar and body, so this shows that the user was given exactly
    // the text that _ocrFailureBody builds.
    QVERIFY(rig.ports.prompts.first() == QStringLiteral("OCR Failed|") + body);
    QVERIFY2(body.startsWith(start), qPrintable(body));
    QVERIFY(body.contains(QStringLiteral("Those pages were NOT checked for sensitive information.\n\nYou can still redact those pages by hand, but automatic detection did not run on them.")));
    const QString fixText = QStringLiteral("\n\nFix: install a Tesseract language package (for example tesseract-ocr-eng), or ask your administrator.");
    // Comparing with the flag also demands that the advice is absent in the rows that do not
    // expect it.
    QCOMPARE(body.endsWith(fixText), fix);
}

// With no page read at all, the scan must still run to its end: an entry is saved, the results
// view opens and the usual notice comes last.
void WorkspaceControllerTest::allPagesFailingStillSaveAndShowResults()
{
    Rig rig;
    pickAndWait(rig, {writeNoisePng(rig.path(QStringLiteral("p1.png"))), writeNoisePng(rig.path(QStringLiteral("p2.png")))});
    for (const QString &p : rig.c().imagePaths())
        rig.ocr.failures[p] = QStringLiteral("OCR_ERROR: nope");
    test::await(rig.c()._runAiShield());
    QCOMPARE(rig.c().scannedPageCount(), 2);
    QCOMPARE(rig.c().view(), WorkspaceView::results);
    QVERIFY(rig.c().libraryDocumentId());
    // The page's size is recorded even though its OCR failed.
    QCOMPARE(rig.c().pages().value(0).pixelSize, QSize(240, 300));
    QCOMPARE(rig.ports.snacks.last(),
             QStringLiteral("Automatic detection can make mistakes — click any black bar to review and reveal it."));
    QVERIFY(!rig.c().isScanning());
}

void WorkspaceControllerTest::libraryTitleAndSource_data()
{
    QTest::addColumn<QString>("documentPath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("pdf");
    // The name starts after the last separator of either kind and loses only its last extension,
    // so tax.return.pdf gives tax.return.
    QTest::newRow("both separators, inner dots kept") << QStringLiteral("C:\\Docs/sub\\tax.return.pdf") << QStringLiteral("tax.return") << true;
    QTest::newRow("capital PDF is copied") << QStringLiteral("X.PDF") << QStringLiteral("X") << true;
    QTest::newRow("PNG built from page images") << QStringLiteral("photo.png") << QStringLiteral("photo") << false;
}

// Scans a file and checks its library entry, then scans a copy from another folder and expects the
// same entry back, not a second one.
void WorkspaceControllerTest::libraryTitleAndSource()
{
    QFETCH(QString, documentPath);
    QFETCH(QString, title);
    QFETCH(bool, pdf);
    // A run of several separators counts as one break, so no empty segment is taken for the name.
    QCOMPARE(fileNameOfPath(QStringLiteral("C:\\Docs//sub\\\\x.pdf")), QStringLiteral("x.pdf"));
    Rig rig;
    // The file is made under the last segment's name; the document path is what is recorded.
    const QString name = fileNameOfPath(documentPath);
    const QString real = pdf ? writePdf(rig.path(name), 1) : writeNoisePng(rig.path(name));
    rig.pending.setValue(real);
    WAIT_FOR(!rig.c().isProcessing() && rig.c().imagePaths().size() == 1);
    test::await(rig.c()._runAiShield());
    QCOMPARE(rig.library->documents().size(), 1);
    const auto entry = rig.library->documents().first();
    QCOMPARE(entry->title, title);
    QCOMPARE(entry->pageCount, 1);
    // Holds for the image row as well, not just for the PDFs.
    QVERIFY(rig.library->hasOriginal(*entry));
    // Each page's upright size is recorded.
    QVERIFY(!rig.c().pages().value(0).pixelSize.isEmpty());

    // The same file opened again, from another folder, is the entry it already has.
    rig.c()._closeDocument();
    QDir(rig.dir.path()).mkdir(QStringLiteral("again"));
    const QString again = rig.path(QStringLiteral("again/") + name);
    // The copy has the same name and bytes and differs only in its folder, so the path cannot be
    // what identifies an entry.
    QVERIFY(QFile::copy(real, again));
    rig.pending.setValue(again);
    WAIT_FOR(!rig.c().isProcessing() && rig.c().imagePaths().size() == 1);
    test::await(rig.c()._runAiShield());
    QCOMPARE(rig.library->documents().size(), 1);
    QCOMPARE(rig.c().libraryDocumentId(), std::optional<QString>(entry->id));
    // The second scan must leave no further folder on disk, which the count of entries alone would
    // not show.
    QCOMPARE(QDir(rig.dir.filePath(QStringLiteral("library/scans"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// Two pages are read at once, but results are taken in page order. The gates are opened in the
// order 2, 1, 3 to make the reading finish out of order.
void WorkspaceControllerTest::parallelScanKeepsPageOrder()
{
    Rig rig;
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files.append(writeBytes(rig.path(QStringLiteral("p%1.png").arg(i)), 60'000));
    pickAndWait(rig, files);
    rig.c().setOcrParallelism(2);
    const QStringList pages = rig.c().imagePaths();
    for (const QString &p : pages)
        rig.ocr.gates[p] = std::make_shared<Latch>();
    auto scan = rig.c()._runAiShield();
    WAIT_FOR(rig.ocr.inFlight == 2);
    // Counted from 1, this is the first page whose result has not been taken, even while page 2 is
    // being read beside it.
    QCOMPARE(rig.c().processingPage(), 1);
    // Page 3 cannot start until page 1 has been taken.
    rig.ocr.gates[pages[1]]->open();
    QTest::qWait(10);
    // Page 2 has been read by now but waits behind page 1, so nothing counts as scanned yet.
    QVERIFY(rig.c().scannedPageCount() == 0);
    rig.ocr.gates[pages[0]]->open();
    // Taking page 1 lets the waiting page 2 follow, so opening this one gate brings the count from
    // 0 to 2.
    WAIT_FOR(rig.c().scannedPageCount() == 2);
    QCOMPARE(rig.c().processingPage(), 3);
    rig.ocr.gates[pages[2]]->open();
    test::await(std::move(scan));
    // The highest number of pages read at once equals the limit set above, although there were
    // three to read.
    QCOMPARE(rig.ocr.maxInFlight, 2);
    QCOMPARE(rig.c().scannedPageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(rig.c().pages()[i].scan == Page::Scan::read);
        QCOMPARE(rig.c().pages()[i].text, QStringLiteral("text of ") + QFileInfo(pages[i]).fileName());
    }
}

void WorkspaceControllerTest::viewChooser_data()
{
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("processing");
    QTest::addColumn<bool>("scanned");
    QTest::addColumn<bool>("results");
    QTest::addColumn<int>("view");
    // With no images and no work under way the dashboard wins, even if the scanned and results
    // flags are still set.
    QTest::newRow("nothing open") << false << false << true << true << int(WorkspaceView::dashboard);
    QTest::newRow("dialog open, no pages yet") << false << true << false << false << int(WorkspaceView::rawWithoutToolbar);
    QTest::newRow("intake running") << true << true << false << false << int(WorkspaceView::rawWithoutToolbar);
    QTest::newRow("open, not scanned") << true << false << false << false << int(WorkspaceView::rawWithToolbar);
    // A finished scan does not open the results view by itself; the results flag is needed too.
    QTest::newRow("scanned without results") << true << false << true << false << int(WorkspaceView::rawWithToolbar);
    // Once both flags are set they outrank processing, so results already show while the scan is
    // finishing.
    QTest::newRow("scan still finishing") << true << true << true << true << int(WorkspaceView::results);
    QTest::newRow("scanned") << true << false << true << true << int(WorkspaceView::results);
}

void WorkspaceControllerTest::viewChooser()
{
    QFETCH(bool, images);
    QFETCH(bool, processing);
    QFETCH(bool, scanned);
    QFETCH(bool, results);
    QFETCH(int, view);
    QCOMPARE(int(chooseWorkspaceView(images, processing, scanned, results)), view);
}

// A page whose OCR failed must keep its place with empty text, words and lines. If it were left
// out, the index of each later page would no longer match its image.
void WorkspaceControllerTest::failedPageFeedsEmptyInputs()
{
    Rig rig;
    pickAndWait(rig, {writeBytes(rig.path(QStringLiteral("p1.png")), 60'000), writeBytes(rig.path(QStringLiteral("p2.png")), 60'000)});
    rig.ocr.failures[rig.c().imagePaths()[0]] = QStringLiteral("OCR_ERROR");
    test::await(rig.c()._runAiShield());
    const CopilotBridge &bridge = rig.c().bridge();
    QCOMPARE(bridge.pageCount(), 2);
    QCOMPARE(bridge.pageText(0), QString());
    QVERIFY(bridge.pageWords(0).isEmpty());
    QVERIFY(bridge.pageLines(0).isEmpty());
    // The second page was read, so its one word must be found under index 1 and not move up to 0.
    QCOMPARE(bridge.pageWords(1).size(), 1);
    QCOMPARE(bridge.pageImagePath(1), std::optional<QString>(rig.c().imagePaths()[1]));
    // The page's canvas shows the engine's store.
    QCOMPARE(&rig.c().canvasAt(1)->store(), &bridge.store());
    QCOMPARE(rig.c().canvasAt(1)->pageIndex(), 1);
}

void WorkspaceControllerTest::clearPage_data()
{
    QTest::addColumn<int>("drawn");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::newRow("one is singular") << 1 << true << QStringLiteral("Remove all 1 redaction on this page? They will be visible in the exported file.");
    QTest::newRow("four is plural") << 4 << true << QStringLiteral("Remove all 4 redactions on this page? They will be visible in the exported file.");
    QTest::newRow("cancel leaves the page") << 2 << false << QStringLiteral("Remove all 2 redactions on this page? They will be visible in the exported file.");
    // An empty question means that no prompt may appear at all.
    QTest::newRow("nothing active asks nothing") << 0 << true << QString();
}

// Draws some redactions, asks to clear the page and checks the question, then what the answer did
// to the canvas and the store.
void WorkspaceControllerTest::clearPage()
{
    QFETCH(int, drawn);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    Rig rig;
    pickAndWait(rig, {writeBytes(rig.path(QStringLiteral("p1.png")), 60'000)});
    ManualRedactionCanvasState *canvas = rig.c().canvasAt(0);
    // The rectangles are 8 wide and start 10 apart, so they do not overlap: the second runs from
    // 10 to 18.
    for (int i = 0; i < drawn; ++i)
        canvas->addDrawnRect(PageRect{10.0 * i, 0, 10.0 * i + 8, 8});
    // Must be set before the call, because the fake prompter replies with it.
    rig.ports.answer = answer;
    test::await(rig.c().clearCurrentPage());
    if (question.isEmpty()) {
        QVERIFY(rig.ports.prompts.isEmpty());
        return;
    }
    QCOMPARE(rig.ports.prompts, QStringList{QStringLiteral("Clear Page|") + question});
    QCOMPARE(canvas->drawn().size(), answer ? 0 : drawn);
    // The store marks the page as cleared only after a yes, so cancelling leaves no trace there
    // either.
    QCOMPARE(rig.c().bridge().store().clearedPages().contains(0), answer);
}

// A retry must not begin a second download while a start is running, but must work again once that
// start has failed.
void WorkspaceControllerTest::retryDuringAModelStartIsIgnored()
{
    Rig rig;
    auto source = std::make_shared<HeldModelSource>();
    AiService::Dependencies dependencies;
    dependencies.runtime = std::make_shared<ScriptedModelRuntime>(Delay::system());
    dependencies.modelSource = source;
    dependencies.modelDirectory = rig.path(QStringLiteral("models"));
    // Fixes the answer, so the test does not depend on the machine it runs on.
    dependencies.isArm64Host = [] { return false; };
    AiService ai(dependencies);
    WorkspacePorts ports{&rig.ports, &rig.ports, &rig.ports, &rig.ports, nullptr};
    WorkspaceController c(WorkspaceServices{}, ports, *rig.library, ai, rig.pending, rig.temp);

    // Runs as far as the held download and stops there, so the start is still in flight when the
    // retries come.
    QCoro::Task<> start = ai.initEngine();
    QVERIFY(ai.isStartInFlight());
    c._retryModelBootLocal();
    c._retryModelBootLocal();
    // The one call is from initEngine; neither retry added another.
    QCOMPARE(source->calls, 1);
    QCOMPARE(ai.engineStatus(), EngineStatus::loading);

    source->gate->open();
    test::await(std::move(start));
    QCOMPARE(ai.engineStatus(), EngineStatus::error);

    // After the failed start the same button starts the model again.
    c._retryModelBootLocal();
    // Checked without a turn of the event loop: the source counts a call before it waits, so the
    // new start shows as soon as the retry returns.
    QCOMPARE(source->calls, 2);
    // The gate was opened earlier and is not closed again, so this start fails without further
    // help.
    WAIT_FOR(!ai.isStartInFlight());
    QCOMPARE(ai.engineStatus(), EngineStatus::error);
}

void WorkspaceControllerTest::signingOutClosesEveryRouteAboveTheShell()
{
    Rig rig;
    WorkspaceController &c = rig.c();
    int opened = 0;
    // Takes the place of opening the real page: it counts the calls and adds the route that such a
    // page would occupy.
    c.openSettingsHook = [&] {
        ++opened;
        ++rig.ports.openRoutes; // the settings page
    };
    ++rig.ports.openRoutes; // a sheet under it
    c._openSettings();
    QCOMPARE(opened, 1);
    QCOMPARE(rig.ports.openRoutes, 2);

    c._onSignedOut();
    QCOMPARE(rig.ports.openRoutes, 0);
    // Routes are closed one at a time, so two open routes give two pops.
    QCOMPARE(rig.ports.pops, 2);
    // With nothing above the shell it closes nothing.
    c._onSignedOut();
    // The count has not moved, so the second call did not try to close the shell itself.
    QCOMPARE(rig.ports.pops, 2);
}
