// A person's paths through the program, one story per test, in the window the host builds: the
// module's root on the host's Tesseract channel, Poppler, the export and the library in a private
// home; the real prompter, file dialogs, sheets and menus; mouse and key events only. The stories
// share one window, as one person's session does, and each starts from the dashboard.

#include "gui_home.h"
#include "black_share.h"
#include "gui_input.h"
#include "gui_looks.h"
#include "real_work_wait.h"
#include "redactions.h"
#include "story_pdf.h"

#include "app/app_entry.h"
#include "channel/binary_messenger.h"
#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "host/host_window.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/document_picker_screen.h"
#include "workspace/export/page_selection_sheet.h"
#include "workspace/floating_toolbar.h"
#include "workspace/page_pager.h"
#include "workspace/snack_bar_overlay.h"
#include "workspace/workspace_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace quendral;
using namespace quendral::gui;
using quendral::test::kRealWorkWait;

using quendral::test::blackShare;

namespace {

// Set by main() before the tests run and not owned here; the object lives on main()'s stack.
GuiHome *theHome = nullptr;

// Takes in the boxes drawn by hand as well as the detected ones, which shownDetected() leaves out
// of its list.
QList<PageRect> shownBoxes(const ManualRedactionCanvasState &canvas)
{
    return rectsOf(canvas.blackouts());
}

// The detected boxes the page shows black.
QList<PageRect> shownDetected(const ManualRedactionCanvasState &canvas)
{
    QList<PageRect> rects;
    // A box that was turned off stays in this list with its rectangle, so being listed does not
    // yet mean being black.
    for (const Redaction &box : canvas.detected()) {
        if (box.isActive())
            rects.append(box.rect);
    }
    return rects;
}


// A tool that cannot be started, needs more than 30 seconds or ends with a code other than 0
// yields text of the form "<pdftotext failed: …>". Compared with the expected output, that text
// fails the test and shows the cause.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the file anew on each call, so that a waiting loop sees changes as they reach the disk. A
// missing or unreadable file gives an empty array, which is also the state before the first
// export.
QJsonArray libraryIndex()
{
    QFile file(QDir(GuiHome::library()).filePath(QStringLiteral("index.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// The index is read once per call, so one search judges one state of the file. An entry that is
// not an object is passed on as an empty object, whose fields all read as empty.
bool indexHas(const std::function<bool(const QJsonObject &)> &wanted)
{
    const QJsonArray entries = libraryIndex();
    return std::any_of(entries.begin(), entries.end(), [&](const QJsonValue &v) { return wanted(v.toObject()); });
}

// What the dashboard counts as shielded: every entry that is not "notRedacted".
int shieldedInIndex()
{
    int count = 0;
    // The comparison adds 1 or 0. With the statuses "redacted", "notRedacted" and "redacted" the
    // count is 2; an entry with no status counts as well, since an empty text differs from
    // "notRedacted".
    for (const QJsonValue &entry : libraryIndex())
        count += entry.toObject().value(QStringLiteral("status")).toString() != QStringLiteral("notRedacted");
    return count;
}

// Gives bare file names, newest first, so first() is the latest export. The print and share story
// relies on that order.
QStringList pdfsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
}

} // namespace

// A failed QVERIFY returns from the function it stands in and no further, so a story would carry
// on after a failed helper. This macro looks at the result after the call and leaves the story
// too. It uses a bare return, so it fits functions and lambdas that return void, and the do-while
// makes it one statement that can follow an if without braces.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Qt Test runs the slots in the order they are declared, with init() and cleanup() around each
// story and each data row. The stories share the window, the library and the Documents folder, so
// a story finds what earlier ones exported. Code that looks at exports therefore compares with a
// state taken beforehand and does not count on an empty folder.
class GuiStories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Has to stay the first story: it expects the dashboard to count 0, which holds just as long
    // as nothing has been exported.
    void firstDocumentFromDashboardToExport();
    void clearPageAndUnredactedCopy();
    void undoTakesBackTheCommandAndClearPage();
    void shareAndPrintWithoutDesktop();
    void libraryViewerRenameGoToPageDelete();
    void windowCloseAsksBeforeTheReviewIsLost();
    void openWithSaysWhyItCannotOpenAFile();
    void openWithADamagedFileLeavesTheReview();
    void openWithFromAnotherScreenShowsTheDocumentAtOnce_data();
    void openWithFromAnotherScreenShowsTheDocumentAtOnce();
    void everyScreenReadableInTheDarkTheme();
    void everythingWithinReach();

private:
    // Looked up afresh on each use, and null until the onboarding has led to the main screen. The
    // search does not ask for visibility, so the screen is found while another tab or Settings
    // lies in front of it.
    DocumentPickerScreen *screen() const { return m_window ? m_window->findChild<DocumentPickerScreen *>() : nullptr; }
    // Null exactly when screen() is, so a check of one covers the other.
    WorkspaceController *workspace() const { return screen() ? &screen()->controller() : nullptr; }
    QAbstractButton *chip(const QString &label) const;
    ManualRedactionCanvas *shownCanvas() const;
    int shownAiBoxes() const;
    QString snackText() const;
    QString shownCount() const;

    // Steps every story shares; each fails the test with what the screen showed.
    void reachDashboard();
    // Needs the dashboard in front and a document of three pages, as the story PDF and its copies
    // have.
    void openThroughBrowseFiles(const QString &path);
    // Needs an open document that offers the scan; the progress texts seen on the way go into the
    // list when one is given.
    void scan(QStringList *progress = nullptr);
    void redactAll();
    void drawQuickBox();
    void exportToHandOver();
    void ensureRedactedEntry();

    // The host's side of the messenger, kept for the whole run because the stories hand files over
    // through it, as the host does for "Open with".
    std::shared_ptr<BinaryMessenger> m_hostEnd;
    std::unique_ptr<HostWindow> m_window;
    // The generated document. Several stories copy it under a name of their own and open the copy,
    // which lets them tell their document by its path.
    QString m_storyPdf;
};

QAbstractButton *GuiStories::chip(const QString &label) const
{
    // Asks for a button that sits directly in the floating toolbar and compares its text exactly.
    // Labels such as "Export" also stand on dialog buttons, and those must not be taken for the
    // toolbar's. Null also covers a chip that is shown but disabled, so waiting for a chip waits
    // until it can be used.
    return shown<QAbstractButton>([&](QAbstractButton *b) {
        return b->isEnabled() && qobject_cast<FloatingToolbar *>(b->parentWidget()) && b->text() == label;
    });
}

ManualRedactionCanvas *GuiStories::shownCanvas() const
{
    // The canvas of the page the person is on; null while there is no screen.
    return screen() ? screen()->canvasWidget(workspace()->currentPage()) : nullptr;
}

int GuiStories::shownAiBoxes() const
{
    int count = 0;
    // Adds up all pages, not just the one in view. A page that has no canvas state yet is skipped,
    // and without a workspace the sum is 0.
    for (int page = 0; workspace() && page < workspace()->imagePaths().size(); ++page) {
        if (const ManualRedactionCanvasState *canvas = workspace()->canvasAt(page))
            count += int(shownDetected(*canvas).size());
    }
    return count;
}

QString GuiStories::snackText() const
{
    // Empty both when no message is up and when there is no screen, so an empty text can be used
    // to wait until a message has passed.
    return screen() && screen()->snackBars() ? screen()->snackBars()->currentText() : QString();
}

QString GuiStories::shownCount() const
{
    auto *label = qobject_cast<QLabel *>(shownNamed(QStringLiteral("shieldedCount")));
    // The substitute text cannot equal a number, so a dashboard without its counter fails the
    // comparison and says so.
    return label ? label->text() : QStringLiteral("<no count shown>");
}

void GuiStories::initTestCase()
{
    // An invalid home means that the environment was left as it was and the stories would run in
    // the real one, so the run stops here.
    QVERIFY(theHome && theHome->isValid());
    TesseractOcrEngine probe;
    // Asked before anything else is built: without the language data each scan would fail later
    // with a far less direct message.
    QVERIFY2(probe.init({QStringLiteral("eng")}), "the English Tesseract data is not installed");
    m_storyPdf = writeStoryPdf(QDir(theHome->inputs()).filePath(QStringLiteral("story.pdf")));

    // As the host starts: its channels on its end of the messenger, then the module's root in
    // the host's window.
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    // Two joined ends: what is registered on the host's end answers calls made from the
    // application's end. The OCR channel is registered before the root is built, so it is in place
    // when the module starts.
    m_hostEnd = hostEnd;
    RegisterOcrChannel(m_hostEnd);
    QWidget *root = quendralAppMain(appEnd, {});
    QVERIFY(root);
    m_window = std::make_unique<HostWindow>(root);
    m_window->show();
    // Mouse events and painted pictures need a window that is really on screen, so the first story
    // waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void GuiStories::init()
{
    // A check that fails in here marks the story as failed, and Qt Test then skips its body.
    reachDashboard();
}

void GuiStories::cleanup()
{
    // The shown texts are logged before anything is closed, because they describe the screen on
    // which the story failed.
    if (QTest::currentTestFailed())
        qWarning().noquote() << "Shown:" << shownTexts().join(QStringLiteral(" | "));
    // The picture takes the name of the test function. The rows of a data-driven story share that
    // name, so the last row's picture remains.
    keepScreenshot(m_window.get(), QString::fromLatin1(QTest::currentTestFunction()));
    // What a failed story left open goes, so the next one starts from the dashboard.
    for (const QString &sheet : {QStringLiteral("handOverSheet"), QStringLiteral("pageSelectionSheet")}) {
        if (QWidget *open = shownNamed(sheet))
            QTest::keyClick(open, Qt::Key_Escape);
    }
    // Closed through its own button, as it is no dialog that Escape or the loop below would be
    // sure to reach.
    if (QWidget *chat = shownNamed(QStringLiteral("chatClose")))
        click(chat);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The main window is spared, since the next story goes on in it. Dialogs are rejected,
        // which counts as the cancelling answer, and menus or other windows are simply closed.
        if (top != m_window.get() && top->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(top))
                dialog->reject();
            else
                top->close();
        }
    }
}

void GuiStories::cleanupTestCase()
{
    // The widgets have to go while the application object still exists.
    m_window.reset();
}

void GuiStories::reachDashboard()
{
    // The first start: the splash runs its 4.2 s, then the onboarding's slides.
    QTRY_VERIFY_WITH_TIMEOUT(shownButton(QStringLiteral("Next")) || shownButton(QStringLiteral("Enter Quendral AI")) ||
                                 shownNamed(QStringLiteral("browseFiles")) || screen(),
                             kRealWorkWait);
    // Each turn presses "Next" or, on the last slide, "Enter Quendral AI"; four turns are the
    // limit, so a page that does not move on cannot hold the loop. In later stories the screen
    // already exists and the loop is not entered. The short wait gives the next slide time to
    // appear.
    for (int slide = 0; slide < 4 && !shownNamed(QStringLiteral("browseFiles")) && !screen(); ++slide) {
        if (!clickButton(QStringLiteral("Next")))
            QVERIFY2(clickButton(QStringLiteral("Enter Quendral AI")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QTest::qWait(50);
    }
    // Pressed just when another tab is in front; the test of isChecked() leaves a Scanner tab that
    // is already chosen alone.
    if (QAbstractButton *scanner = shownButton(QStringLiteral("Scanner")); scanner && !scanner->isChecked())
        click(scanner);
    // A document left open by a failed story is closed as a person closes it.
    if (QAbstractButton *close = shownButton(QStringLiteral("Close")); close && !shownNamed(QStringLiteral("browseFiles"))) {
        click(close);
        // The question comes up when there are black-outs to lose. If none appears within half a
        // second, the document has closed without asking.
        if (QTest::qWaitFor([] { return shownButton(QStringLiteral("Discard")) != nullptr; }, 500))
            click(shownButton(QStringLiteral("Discard")));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(shownNamed(QStringLiteral("browseFiles")), qPrintable(shownTexts().join(QLatin1Char('|'))),
                              kRealWorkWait);
}

void GuiStories::openThroughBrowseFiles(const QString &path)
{
    // If the button is missing the click does nothing, and the wait for the file dialog reports
    // it.
    click(shownNamed(QStringLiteral("browseFiles")));
    QTRY_VERIFY2_WITH_TIMEOUT(shownFileDialog(), "Browse Files opened no file dialog", kRealWorkWait);
    QVERIFY(chooseInFileDialog(path));
    // The dialog must be gone before the toolbar can be used; one that stays has not accepted the
    // path.
    QTRY_VERIFY(!shownFileDialog());
    // The pages come in one by one; then the raw view's toolbar offers the scan.
    QTRY_VERIFY2_WITH_TIMEOUT(workspace() && workspace()->imagePaths().size() == 3 && !workspace()->isProcessing() &&
                                  chip(QStringLiteral("Scan")),
                              qPrintable(QStringLiteral("the picked document's pages are not shown: ") +
                                         shownTexts().join(QLatin1Char('|'))),
                              kRealWorkWait);
    // The pager must hold as many pages as the controller has images, so that the two do not drift
    // apart.
    QCOMPARE(screen()->pager()->pageCount(), 3);
    QVERIFY(textShown(QStringLiteral("1/3")));
}

void GuiStories::scan(QStringList *progress)
{
    QStringList seen;
    // Declared after the list its handler fills, so it is destroyed first, also when a check below
    // returns early.
    QTimer watch;
    // Progress texts can pass quickly, hence the short interval. The timer fires while the wait
    // below runs the event loop, and a text seen before is not added again.
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&seen] {
        for (const QString &text : shownTexts()) {
            if (text.startsWith(QStringLiteral("Processing page")) && !seen.contains(text))
                seen.append(text);
        }
    });
    watch.start();
    click(chip(QStringLiteral("Scan")));
    // "Redact" takes its place in the toolbar once there are results; the processing flag is asked
    // as well so that the last page is done too.
    QTRY_VERIFY2_WITH_TIMEOUT(chip(QStringLiteral("Redact")) && !workspace()->isProcessing(),
                              qPrintable(shownTexts().join(QLatin1Char('|'))), kRealWorkWait);
    watch.stop();
    // All three pages must have been read and none may have failed, since the chip also appears
    // for a result that is not complete.
    QCOMPARE(workspace()->scannedPageCount(), 3);
    QVERIFY(workspace()->failedPages().isEmpty());
    QVERIFY(textShown(QStringLiteral("Page 1 of 3")));
    // Reached when the checks above have passed; after a failed scan the caller's list stays as it
    // was.
    if (progress)
        *progress = seen;
}

void GuiStories::redactAll()
{
    // Needs a scanned document, because the chip is not there before. It opens the assistant, and
    // the command is given there.
    click(chip(QStringLiteral("Redact")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("redactAllButton")), kRealWorkWait);
    click(shownNamed(QStringLiteral("redactAllButton")));
    // "Not busy" would also hold in the moment before the command starts, so at least one detected
    // box is awaited along with it.
    QTRY_VERIFY2_WITH_TIMEOUT(!workspace()->bridge().busy() && shownAiBoxes() > 0 && chip(QStringLiteral("Export")),
                              qPrintable(shownTexts().join(QLatin1Char('|'))), kRealWorkWait);
    // The assistant is closed again so that the page and its toolbar are free for the next step.
    click(shownNamed(QStringLiteral("chatClose")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("copilotChat")));
}

void GuiStories::drawQuickBox()
{
    ManualRedactionCanvas *canvas = shownCanvas();
    // Both the canvas and the state below come from the current page, so this check covers the
    // two.
    QVERIFY(canvas);
    ManualRedactionCanvasState *state = workspace()->currentCanvas();
    // Compared with the count after the drag, so the step works on a page that already has drawn
    // boxes.
    const qsizetype before = state->drawn().size();
    // Not while an export or a detection still holds the toolbar.
    QTRY_VERIFY_WITH_TIMEOUT(chip(QStringLiteral("Export")) && chip(QStringLiteral("Draw")), kRealWorkWait);
    click(chip(QStringLiteral("Draw")));
    // The chip changes to "Done" when drawing is on. Without this wait the press could land on a
    // page that is not yet in drawing mode.
    QTRY_VERIFY(state->isDrawing() && chip(QStringLiteral("Done")));
    // Below the text, where nothing is boxed yet; pressed, dragged and let go at once.
    const QRectF area = canvas->mapping().toCanvasRect(PageRect::fromXywh(250, 760, 700, 160));
    // The box spans 250 to 950 across and 760 to 920 down in page pixels, while the last line of
    // text has its baseline at 620. The mapping turns this into widget points, so the same box is
    // drawn at whatever zoom the page is shown.
    const QPoint from = area.topLeft().toPoint();
    const QPoint to = area.bottomRight().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // Moves in quarters of the way: over a width of 400 the pointer goes to 100, 200, 300 and 400,
    // so the last move ends exactly where the button is let go.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(canvas, from + (to - from) * step / 4);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    // Checked without waiting: the box has to exist as soon as the button is released.
    QVERIFY2(state->drawn().size() == before + 1, "a quick mouse drag on the page drew no box");
    // Drawing mode is left, so that later clicks on the page can reach the boxes' menus.
    click(chip(QStringLiteral("Done")));
    QTRY_VERIFY(!state->isDrawing());
}

void GuiStories::exportToHandOver()
{
    // Goes through with the pages the sheet has ticked on opening. A document without detected
    // black-outs first gets a question, which its story has to answer by itself.
    click(chip(QStringLiteral("Export")));
    QTRY_VERIFY2_WITH_TIMEOUT(shownNamed(QStringLiteral("pageSelectionSheet")),
                              qPrintable(QStringLiteral("no page sheet: ") + shownTexts().join(QLatin1Char('|'))),
                              kRealWorkWait);
    QVERIFY(textShown(QStringLiteral("Page 3")));
    QVERIFY(clickButton(QStringLiteral("Continue")));
    // When this sheet is up the PDF is already written, and callers list the Documents folder
    // directly afterwards.
    QTRY_VERIFY2_WITH_TIMEOUT(shownNamed(QStringLiteral("handOverSheet")),
                              qPrintable(QStringLiteral("no hand-over sheet: ") + shownTexts().join(QLatin1Char('|'))),
                              kRealWorkWait);
}

void GuiStories::ensureRedactedEntry()
{
    // Lets a story that needs a redacted entry run by itself: after the earlier stories there is
    // one and nothing is done, otherwise the whole path up to the export is walked here.
    if (shieldedInIndex() > 0)
        return;
    openThroughBrowseFiles(m_storyPdf);
    if (QTest::currentTestFailed())
        return;
    scan();
    if (QTest::currentTestFailed())
        return;
    redactAll();
    if (QTest::currentTestFailed())
        return;
    exportToHandOver();
    if (QTest::currentTestFailed())
        return;
    // Escape closes the sheet and leaves the exported file and its library entry in place.
    QTest::keyClick(shownNamed(QStringLiteral("handOverSheet")), Qt::Key_Escape);
    QTRY_VERIFY(!shownNamed(QStringLiteral("handOverSheet")));
    // No question is expected, since the black-outs have just been exported.
    QVERIFY(clickButton(QStringLiteral("Close")));
    QTRY_VERIFY(shownNamed(QStringLiteral("browseFiles")));
}

void GuiStories::firstDocumentFromDashboardToExport()
{
    // A new private home has no library, so the count must start at nothing.
    QCOMPARE(shownCount(), QStringLiteral("0"));
    STEP(openThroughBrowseFiles(m_storyPdf));

    QStringList progress;
    STEP(scan(&progress));

    STEP(redactAll());
    // Each page carries an e-mail address, a social security number and a name, so three boxes are
    // the least that a full redaction may leave on it.
    for (int page = 0; page < 3; ++page)
        QVERIFY2(shownDetected(*workspace()->canvasAt(page)).size() >= 3,
                 qPrintable(QStringLiteral("page %1: %2 boxes").arg(page + 1).arg(shownDetected(*workspace()->canvasAt(page)).size())));

    STEP(drawQuickBox());

    // One detected box off through its menu, then back with Undo.
    ManualRedactionCanvas *canvas = shownCanvas();
    ManualRedactionCanvasState *state = workspace()->currentCanvas();
    const qsizetype active = shownDetected(*state).size();
    // The middle of the first black box, brought from page to widget coordinates, so that the
    // click falls inside it.
    const QPoint box = canvas->mapping().toCanvasRect(shownDetected(*state).first()).center().toPoint();
    click(canvas, box);
    QTRY_VERIFY2(shownMenu(), "a click on a black-out opened no menu");
    QVERIFY(clickMenuEntry(QStringLiteral("Remove")));
    // The drawn box is not in this count, so the removal must lower it by exactly one.
    QTRY_COMPARE(shownDetected(*state).size(), active - 1);
    QTRY_VERIFY(snackText().startsWith(QStringLiteral("Removed ")));
    QTRY_VERIFY(chip(QStringLiteral("Undo")));
    click(chip(QStringLiteral("Undo")));
    // Undo takes back the latest action, which is the removal and not the box drawn before it.
    QTRY_COMPARE(shownDetected(*state).size(), active);

    // ✕ with the review not yet exported asks first; Escape keeps working, boxes and all.
    QVERIFY(clickButton(QStringLiteral("Close")));
    QTRY_VERIFY2(textShown(QStringLiteral("The black-outs on this document have not been exported.")),
                 qPrintable(shownTexts().join(QLatin1Char('|'))));
    // Escape answers with the option that loses nothing; the checks after it make sure the toolbar
    // and the boxes are still there.
    QTest::keyClick(shown<QDialog>(), Qt::Key_Escape);
    QTRY_VERIFY(!shown<QDialog>());
    QVERIFY(chip(QStringLiteral("Export")));
    QCOMPARE(shownDetected(*state).size(), active);

    const QStringList before = pdfsIn(theHome->documents());
    STEP(exportToHandOver());
    QStringList after = pdfsIn(theHome->documents());
    // Taking away the names that were there before leaves what this export added, whatever the
    // folder already held. Exactly one new PDF is expected.
    for (const QString &name : before)
        after.removeAll(name);
    QCOMPARE(after.size(), 1);
    const QString exported = QDir(theHome->documents()).filePath(after.first());

    // An image-only PDF, black under every box the pages showed.
    QCOMPARE(runTool(QStringLiteral("pdftotext"), {exported, QStringLiteral("-")}).trimmed(), QString());
    QTemporaryDir images;
    runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), exported, images.filePath(QStringLiteral("page"))});
    for (int page = 0; page < 3; ++page) {
        // pdfimages counts from zero with three digits: page 1 is page-000.png and page 3 is
        // page-002.png.
        const QImage image(images.filePath(QStringLiteral("page-%1.png").arg(page, 3, 10, QLatin1Char('0'))));
        QVERIFY2(!image.isNull(), "the export holds fewer page images than pages");
        const QSize source = QImageReader(workspace()->imagePaths()[page]).size();
        // Boxes are kept in pixels of the page's source image, and the exported image may have
        // another size. With a source 1650 wide and an export 825 wide the factor is 0.5, and a
        // box that starts at 250 is looked for at 125.
        const double sx = double(image.width()) / source.width();
        const double sy = double(image.height()) / source.height();
        const QList<PageRect> boxes = shownBoxes(*workspace()->canvasAt(page));
        // Without this a page that has no boxes would pass, since the loop would have nothing to
        // check.
        QVERIFY(!boxes.isEmpty());
        for (const PageRect &r : boxes) {
            // The scaled box is widened to whole pixels, and two pixels are then taken off each
            // side before measuring.
            const QRect area = QRectF(r.left * sx, r.top * sy, r.width() * sx, r.height() * sy).toAlignedRect();
            // A little inside the box's edges: JPEG rings there.
            const double share = blackShare(image, area.adjusted(2, 2, -2, -2));
            // At least 98 of 100 pixels must be black, which leaves room for compression noise but
            // not for letters showing through.
            QVERIFY2(share >= 0.98, qPrintable(QStringLiteral("page %1, box %2,%3: %4 black")
                                                   .arg(page + 1).arg(r.left).arg(r.top).arg(share)));
        }
    }

    // Save As… into a name of the person's choosing.
    QVERIFY(clickButtonLabelled(QStringLiteral("Save As")));
    // "Save As" makes another copy; the export made above stays where it was.
    QTRY_VERIFY2_WITH_TIMEOUT(shownFileDialog(), "Save As… opened no file dialog", kRealWorkWait);
    const QString savedPath = QDir(theHome->documents()).filePath(QStringLiteral("story_saved.pdf"));
    QVERIFY(chooseInFileDialog(savedPath));
    QTRY_VERIFY2_WITH_TIMEOUT(textShown(QStringLiteral("Saved to story_saved.pdf")),
                              qPrintable(shownTexts().join(QLatin1Char('|'))), kRealWorkWait);
    // The message alone does not prove that a file exists, so its size is asked too; a missing
    // file has size 0.
    QVERIFY(QFileInfo(savedPath).size() > 0);

    // Back on the dashboard, the export counts.
    QVERIFY(clickButton(QStringLiteral("Close")));
    QTRY_VERIFY(shownNamed(QStringLiteral("browseFiles")));
    QVERIFY(shieldedInIndex() >= 1);
    // The expected number is read from the index, so the dashboard is held to what the library
    // file really contains.
    QTRY_COMPARE(shownCount(), QString::number(shieldedInIndex()));

    qInfo().noquote() << "Scan progress shown:" << progress.join(QLatin1Char('|'));
    // Page 2 or page 3 will do, because the watch can miss a text that is replaced within its
    // interval.
    QVERIFY2(progress.contains(QStringLiteral("Processing page 2 of 3…")) ||
                 progress.contains(QStringLiteral("Processing page 3 of 3…")),
             "the scan's progress stayed on page 1");
}

void GuiStories::clearPageAndUnredactedCopy()
{
    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("plain copy.pdf"));
    // QFile::copy() refuses to overwrite, so this also makes sure that the name is new in this
    // home.
    QVERIFY(QFile::copy(m_storyPdf, input));
    STEP(openThroughBrowseFiles(input));

    // Before any scan: the copy without black-outs, after the warning says so.
    const QStringList before = pdfsIn(theHome->documents());
    click(chip(QStringLiteral("Export")));
    // Nothing is blacked out yet, so the export has to ask before it makes a readable copy.
    QTRY_VERIFY_WITH_TIMEOUT(textShown(QStringLiteral("No Redactions Applied")), kRealWorkWait);
    QVERIFY(clickButton(QStringLiteral("Export unredacted copy")));
    QTRY_VERIFY2_WITH_TIMEOUT(shownNamed(QStringLiteral("pageSelectionSheet")),
                              "\"Export unredacted copy\" went on to no page sheet", kRealWorkWait);
    QVERIFY(clickButton(QStringLiteral("Continue")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("handOverSheet")), kRealWorkWait);
    QStringList after = pdfsIn(theHome->documents());
    // Same difference of before and after as in the first story: the one name left over is this
    // export.
    for (const QString &name : before)
        after.removeAll(name);
    QCOMPARE(after.size(), 1);
    const QString copy = QDir(theHome->documents()).filePath(after.first());
    // The list has two header lines and then a line for each image, so three page images make five
    // lines. An error text from runTool() has too few lines to pass by chance.
    QVERIFY(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), copy}).count(QStringLiteral("\n")) >= 5);
    QTest::keyClick(shownNamed(QStringLiteral("handOverSheet")), Qt::Key_Escape);
    QTRY_VERIFY(!shownNamed(QStringLiteral("handOverSheet")));

    // A box drawn, then the page cleared through its question.
    STEP(drawQuickBox());
    ManualRedactionCanvasState *state = workspace()->currentCanvas();
    // Nothing was scanned in this story, so the drawn box is the one black-out on the page.
    QCOMPARE(shownBoxes(*state).size(), 1);
    QTRY_VERIFY(chip(QStringLiteral("Clear page")));
    click(chip(QStringLiteral("Clear page")));
    // The question names the number of black-outs on the page, here the single drawn one.
    QTRY_VERIFY(textShown(QStringLiteral("Remove all 1 redaction on this page?")));
    QVERIFY(clickButton(QStringLiteral("Clear")));
    QTRY_VERIFY2(shownBoxes(*state).isEmpty(), "\"Clear\" left the page's black-outs");
    // With nothing left to clear, the chip itself must go.
    QTRY_VERIFY(!chip(QStringLiteral("Clear page")));
    QVERIFY(!shown<QDialog>());
}

void GuiStories::undoTakesBackTheCommandAndClearPage()
{
    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("undo story.pdf"));
    QVERIFY(QFile::copy(m_storyPdf, input));
    STEP(openThroughBrowseFiles(input));
    STEP(scan());
    STEP(redactAll());
    STEP(drawQuickBox());
    // Both pointers are used to the end of the story, which works because the document stays open
    // and the page is not turned.
    ManualRedactionCanvas *canvas = shownCanvas();
    ManualRedactionCanvasState *state = workspace()->currentCanvas();
    // The reference for all that follows: after each undo the page must show this list again, the
    // drawn box included.
    const QList<PageRect> black = shownBoxes(*state);
    std::optional<Redaction> ssn;
    // Looks for an active box on page 1 whose text holds the number. A copy is kept, so its
    // rectangle can still be used after later commands have changed the list.
    for (const Redaction &box : state->detected()) {
        if (box.isActive() && box.text.contains(QStringLiteral("123-45-6789")))
            ssn = box;
    }
    QVERIFY2(ssn, "\"Redact all PII\" left the SSN showing");
    // Compares the exact rectangle, so a box that came back in another place would not count.
    const auto ssnShown = [&] { return shownBoxes(*state).contains(ssn->rect); };

    // A reveal through the chat, then Ctrl+Z on the page: the reveal goes, the drawn box stays.
    click(chip(QStringLiteral("Redact")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("chatInput")), kRealWorkWait);
    retype(shownNamed(QStringLiteral("chatInput")), QStringLiteral("Reveal 123-45-6789"));
    QTest::keyClick(shownNamed(QStringLiteral("chatInput")), Qt::Key_Return);
    // The command runs in the background; it is over when the bridge is free and the box is no
    // longer black.
    QTRY_VERIFY2_WITH_TIMEOUT(!workspace()->bridge().busy() && !ssnShown(), "the reveal left the SSN black",
                              kRealWorkWait);
    click(shownNamed(QStringLiteral("chatClose")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("copilotChat")));
    // The key goes to the canvas itself, since a key press in the chat's input field would be that
    // field's own undo.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(ssnShown(), "Ctrl+Z did not black the revealed SSN out again");
    // The lists are compared as a whole, order included: the reveal must be taken back and nothing
    // besides.
    QVERIFY2(shownBoxes(*state) == black, "Ctrl+Z took something else away");
    QCOMPARE(state->drawn().size(), 1);
    // With Shift the same key does the undone reveal again, and the undo after it must lead back
    // to the same picture. This shows that undo and redo can be repeated without loss.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!ssnShown());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(shownBoxes(*state) == black);

    // Clear page, then the toolbar's Undo: every box as it was.
    const auto clearPage = [&] {
        // Checks inside a lambda leave just the lambda, which is why it is called through STEP.
        QTRY_VERIFY(chip(QStringLiteral("Clear page")));
        click(chip(QStringLiteral("Clear page")));
        // Just the end of the question is compared, because the number in it depends on how many
        // boxes were detected.
        QTRY_VERIFY(textShown(QStringLiteral("on this page?")));
        QVERIFY(clickButton(QStringLiteral("Clear")));
        QTRY_VERIFY2(shownBoxes(*state).isEmpty(), "\"Clear\" left the page's black-outs");
    };
    STEP(clearPage());
    QTRY_VERIFY2(chip(QStringLiteral("Undo")), "Clear page left nothing to undo");
    click(chip(QStringLiteral("Undo")));
    // One undo has to bring back the detected and the drawn boxes together, as Clear page took
    // them in one action.
    QTRY_VERIFY2(shownBoxes(*state) == black, "Undo did not bring back what Clear page took");

    // A cleared outline offers to black its text out again.
    STEP(clearPage());
    // A cleared detection is no longer black but can still be clicked at its old place, and its
    // menu then offers the way back.
    click(canvas, canvas->mapping().toCanvasRect(ssn->rect).center().toPoint());
    QTRY_VERIFY(shownMenu());
    const QString entry = shownMenu()->actions().first()->text();
    QVERIFY2(entry.startsWith(QStringLiteral("Restore ")), qPrintable(entry));
    QVERIFY(clickMenuEntry(QStringLiteral("Restore")));
    // Just this one box may return; the other detections and the drawn box stay cleared.
    QTRY_VERIFY(shownBoxes(*state) == QList<PageRect>{ssn->rect});
    // The badge sets the black boxes against all that are known on the page, cleared ones
    // included; with five known boxes it would read "1/5 redactions".
    QCOMPARE(canvas->countBadgeText(), QStringLiteral("1/%1 redactions").arg(state->redactions().size()));
}

void GuiStories::shareAndPrintWithoutDesktop()
{
    // On an ordinary desktop session the share could reach a real e-mail program or file manager,
    // so the story is skipped unless the variable says that the bus is private.
    if (qEnvironmentVariable("QUENDRAL_GUI_PRIVATE_BUS") != QStringLiteral("1"))
        QSKIP("needs the private session bus that ctest starts (dbus-run-session)");
    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("handover.pdf"));
    QVERIFY(QFile::copy(m_storyPdf, input));
    STEP(openThroughBrowseFiles(input));
    STEP(scan());
    STEP(redactAll());

    // Share: neither an e-mail portal nor a file manager on the bus, no folder opener.
    STEP(exportToHandOver());
    // The list is sorted by time, so its first name is the export just made.
    const QString exported = QDir(theHome->documents()).filePath(pdfsIn(theHome->documents()).first());
    QVERIFY(clickButtonLabelled(QStringLiteral("Share")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("handOverSheet")));
    // Either outcome ends the wait. A message of failure is then reported by the checks below with
    // its text, instead of running into the time limit.
    QTRY_VERIFY2_WITH_TIMEOUT(snackText().contains(QStringLiteral("not available")) || snackText().contains(QStringLiteral("failed")),
                              qPrintable(snackText()), kRealWorkWait);
    const QString shared = snackText();
    QVERIFY2(!shared.contains(QStringLiteral("failed"), Qt::CaseInsensitive), qPrintable(shared));
    QVERIFY2(shared.contains(QStringLiteral("not available")), qPrintable(shared));
    // The person must be able to find the file without a file manager, so the message has to give
    // its folder or its name.
    QVERIFY2(shared.contains(QFileInfo(exported).absolutePath()) || shared.contains(QFileInfo(exported).fileName()),
             qPrintable(shared));
    // A share that did not work must not take the export with it.
    QVERIFY(QFileInfo::exists(exported));

    // Print: lp ends with an error, and its first line reaches the person.
    STEP(exportToHandOver());
    QVERIFY(clickButtonLabelled(QStringLiteral("Print")));
    // This is the line that the lp script in the private home writes before it ends with code 1.
    QTRY_VERIFY2_WITH_TIMEOUT(snackText().contains(QStringLiteral("lp: Error - No default destination.")),
                              qPrintable(QStringLiteral("a failed print told: ") + snackText()), kRealWorkWait);
    QVERIFY2(snackText().startsWith(QStringLiteral("Printing failed")), qPrintable(snackText()));
}

void GuiStories::libraryViewerRenameGoToPageDelete()
{
    STEP(ensureRedactedEntry());
    QJsonObject entry;
    // Runs through to the end, so with several redacted entries the last one in the index is used.
    for (const QJsonValue &value : libraryIndex()) {
        if (value.toObject().value(QStringLiteral("status")).toString() == QStringLiteral("redacted"))
            entry = value.toObject();
    }
    QVERIFY(!entry.isEmpty());
    // The id stays the same through the renaming below and is what finds the entry again
    // afterwards.
    const QString id = entry.value(QStringLiteral("id")).toString();
    const QString title = entry.value(QStringLiteral("title")).toString();

    QVERIFY(clickButton(QStringLiteral("Library")));
    // Rows share one object name and are told apart by their accessible name, which is the
    // document's title.
    QTRY_VERIFY_WITH_TIMEOUT(shown<QWidget>([&](QWidget *w) {
                                 return w->objectName() == QStringLiteral("libraryRow") && w->accessibleName() == title;
                             }),
                             kRealWorkWait);
    click(shown<QWidget>([&](QWidget *w) {
        return w->objectName() == QStringLiteral("libraryRow") && w->accessibleName() == title;
    }));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("documentViewerScreen")) && textShown(QStringLiteral("Page 1 of 3")),
                             kRealWorkWait);
    // Kept for finding the buttons inside the viewer, so that controls of the same name elsewhere
    // are not hit.
    QWidget *viewer = shownNamed(QStringLiteral("documentViewerScreen"));
    // The band marks the original pages: it must be absent now and present after View Original.
    QVERIFY(!shownNamed(QStringLiteral("band")));

    // View Original, through its warning.
    QVERIFY(clickButton(QStringLiteral("Original")));
    QTRY_VERIFY(shownNamed(QStringLiteral("libraryDialog")));
    // The question has to lie inside the main window. The buttons are therefore looked up within
    // this widget and not in a QDialog.
    QVERIFY2(!shownNamed(QStringLiteral("libraryDialog"))->isWindow(), "the library's dialog is a window of its own");
    click(shownNamed(QStringLiteral("libraryDialog"))->findChild<QWidget *>(QStringLiteral("yes")));
    QTRY_VERIFY2_WITH_TIMEOUT(shownNamed(QStringLiteral("band")), "View Original still shows the redacted pages",
                              kRealWorkWait);

    // Rename: the new title on screen and in the index.
    QVERIFY(clickButtonThenMenuEntry(viewer->findChild<QWidget *>(QStringLiteral("more")), QStringLiteral("Rename")));
    QTRY_VERIFY(shownNamed(QStringLiteral("libraryDialog")));
    retype(shownNamed(QStringLiteral("libraryDialog"))->findChild<QWidget *>(QStringLiteral("input")),
           QStringLiteral("Renamed story"));
    click(shownNamed(QStringLiteral("libraryDialog"))->findChild<QWidget *>(QStringLiteral("yes")));
    QTRY_VERIFY2(!shownNamed(QStringLiteral("libraryDialog")), "the Rename dialog stayed");
    QTRY_VERIFY2_WITH_TIMEOUT(textShown(QStringLiteral("Renamed story")), "the viewer keeps the old name", kRealWorkWait);
    // Both id and title must fit the same entry; a title alone could belong to another document.
    QTRY_VERIFY2_WITH_TIMEOUT(indexHas([&](const QJsonObject &e) {
                                  return e.value(QStringLiteral("id")).toString() == id &&
                                         e.value(QStringLiteral("title")).toString() == QStringLiteral("Renamed story");
                              }),
                              "index.json keeps the old name", kRealWorkWait);

    // Go to page 3 through the page label.
    click(viewer->findChild<QWidget *>(QStringLiteral("pageLabel")));
    QTRY_VERIFY(shownNamed(QStringLiteral("libraryDialog")));
    // The field is emptied first, so the number typed replaces what was in it.
    retype(shownNamed(QStringLiteral("libraryDialog"))->findChild<QWidget *>(QStringLiteral("input")), QStringLiteral("3"));
    click(shownNamed(QStringLiteral("libraryDialog"))->findChild<QWidget *>(QStringLiteral("yes")));
    QTRY_VERIFY2_WITH_TIMEOUT(textShown(QStringLiteral("Page 3 of 3")), "Go to page stayed put", kRealWorkWait);

    // Delete: the entry and its folder go, and the viewer with them.
    const int shieldedBefore = shieldedInIndex();
    const QString folder = QDir(GuiHome::library()).filePath(QStringLiteral("scans/") + id);
    // Checked before deleting, so that the folder's absence afterwards really is the work of
    // Delete.
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(clickButtonThenMenuEntry(viewer->findChild<QWidget *>(QStringLiteral("more")), QStringLiteral("Delete")));
    QTRY_VERIFY(shownNamed(QStringLiteral("libraryDialog")));
    click(shownNamed(QStringLiteral("libraryDialog"))->findChild<QWidget *>(QStringLiteral("yes")));
    QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(folder), "Delete kept the document's folder", kRealWorkWait);
    // Read without a wait: once the folder is gone the entry has to be gone as well.
    QVERIFY(!indexHas([&](const QJsonObject &e) { return e.value(QStringLiteral("id")).toString() == id; }));
    QTRY_VERIFY_WITH_TIMEOUT(!shownNamed(QStringLiteral("documentViewerScreen")), kRealWorkWait);
    // The deleted entry had the status "redacted", so the count must drop by one.
    QCOMPARE(shieldedInIndex(), shieldedBefore - 1);

    // The dashboard counts what the library now holds.
    QVERIFY(clickButton(QStringLiteral("Scanner")));
    QTRY_VERIFY(shownNamed(QStringLiteral("browseFiles")));
    QTRY_COMPARE(shownCount(), QString::number(shieldedInIndex()));
}

// Every screen's texts and check marks, measured on the painted window; dialogs, menus and the
// file dialog in the dark theme.
void GuiStories::everyScreenReadableInTheDarkTheme()
{
    // A null root is reported by faintIn() as "<nothing shown>", so a sheet that did not open
    // fails here and the label says which screen was meant.
    const auto readable = [this](QWidget *root, const char *where) {
        // A passing message covers what lies under it for its few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(snackText().isEmpty(), kRealWorkWait);
        const QStringList faint = faintIn(root);
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), faint.join(QStringLiteral("; ")))));
    };
    const auto dark = [](QWidget *top) {
        const QString wrong = notDarkAndReadable(top);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    };
    STEP(readable(m_window.get(), "dashboard"));

    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("looks.pdf"));
    // A file that is already there is used as it is, since QFile::copy() would return false for
    // it.
    QVERIFY(QFile::exists(input) || QFile::copy(m_storyPdf, input));
    click(shownNamed(QStringLiteral("browseFiles")));
    QTRY_VERIFY_WITH_TIMEOUT(shownFileDialog(), kRealWorkWait);
    STEP(dark(shownFileDialog()));
    STEP(readable(shownFileDialog(), "file dialog"));
    QVERIFY(chooseInFileDialog(input));
    QTRY_VERIFY_WITH_TIMEOUT(workspace() && workspace()->imagePaths().size() == 3 && !workspace()->isProcessing() &&
                                 chip(QStringLiteral("Scan")),
                             kRealWorkWait);
    STEP(readable(m_window.get(), "the pages before the scan"));

    STEP(scan());
    STEP(readable(m_window.get(), "the results at full width"));
    click(chip(QStringLiteral("Fit")));
    // The chip's text changes to "Full" when the page is fitted, so this waits until the new view
    // is in effect.
    QTRY_VERIFY(chip(QStringLiteral("Full")));
    STEP(readable(m_window.get(), "the results at Fit"));

    click(chip(QStringLiteral("Redact")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("redactAllButton")), kRealWorkWait);
    STEP(readable(shownNamed(QStringLiteral("copilotChat")), "the assistant"));
    click(shownNamed(QStringLiteral("redactAllButton")));
    // Same end condition as in redactAll(), written out here because the assistant must stay open
    // to be measured.
    QTRY_VERIFY2_WITH_TIMEOUT(!workspace()->bridge().busy() && shownAiBoxes() > 0 && chip(QStringLiteral("Export")),
                              qPrintable(shownTexts().join(QLatin1Char('|'))), kRealWorkWait);
    // The suggestions fade back in once the answer is there.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QGraphicsOpacityEffect *>(
                                 shownNamed(QStringLiteral("redactAllButton"))->parentWidget()->graphicsEffect())
                                     ->opacity() == 1.0,
                             kRealWorkWait);
    STEP(readable(shownNamed(QStringLiteral("copilotChat")), "the assistant's answer"));
    click(shownNamed(QStringLiteral("chatClose")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("copilotChat")));

    // A black-out's menu, once no message lies over the page.
    QTRY_VERIFY_WITH_TIMEOUT(snackText().isEmpty(), kRealWorkWait);
    ManualRedactionCanvas *canvas = shownCanvas();
    ManualRedactionCanvasState *state = workspace()->currentCanvas();
    // The click needs a page without a message over it, hence the wait before it; the first black
    // detection is the target.
    click(canvas, canvas->mapping().toCanvasRect(shownDetected(*state).first()).center().toPoint());
    QTRY_VERIFY2(shownMenu(), "a click on a black-out opened no menu");
    STEP(dark(shownMenu()));
    QTest::keyClick(shownMenu(), Qt::Key_Escape);
    QTRY_VERIFY(!shownMenu());

    // A question dialog.
    QTRY_VERIFY(chip(QStringLiteral("Clear page")));
    click(chip(QStringLiteral("Clear page")));
    QTRY_VERIFY(shown<QDialog>());
    STEP(dark(shown<QDialog>()));
    STEP(readable(shown<QDialog>(), "the Clear page question"));
    // Rejected, so the black-outs stay and the export below goes to its page sheet without first
    // asking about an unredacted copy.
    shown<QDialog>()->reject();
    QTRY_VERIFY(!shown<QDialog>());

    // The sheets of the export, the log's switch on.
    click(chip(QStringLiteral("Export")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("pageSelectionSheet")), kRealWorkWait);
    STEP(readable(shownNamed(QStringLiteral("pageSelectionSheet")), "the page sheet"));
    QVERIFY(clickButton(QStringLiteral("Continue")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("handOverSheet")), kRealWorkWait);
    auto *csv = qobject_cast<QAbstractButton *>(shownNamed(QStringLiteral("csvSwitch")));
    QVERIFY(csv);
    // A click on a switch that is already on would turn it off, so its state is asked first.
    if (!csv->isChecked())
        click(csv);
    QTRY_VERIFY(csv->isChecked());
    STEP(readable(shownNamed(QStringLiteral("handOverSheet")), "the hand-over sheet"));
    QTest::keyClick(shownNamed(QStringLiteral("handOverSheet")), Qt::Key_Escape);
    QTRY_VERIFY(!shownNamed(QStringLiteral("handOverSheet")));
    // The export above has covered the black-outs, so closing asks nothing.
    QVERIFY(clickButton(QStringLiteral("Close")));
    QTRY_VERIFY(shownNamed(QStringLiteral("browseFiles")));

    QVERIFY(clickButton(QStringLiteral("Library")));
    // The document exported in this story is in the library by now, so there is at least one row
    // to measure.
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("libraryRow")), kRealWorkWait);
    STEP(readable(m_window.get(), "the library"));
    QVERIFY(clickButton(QStringLiteral("Scanner")));
    QTRY_VERIFY(shownNamed(QStringLiteral("browseFiles")));

    QVERIFY(clickButton(QStringLiteral("Settings")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("settingsCard")), kRealWorkWait);
    STEP(readable(m_window.get(), "settings"));
    QVERIFY(clickButton(QStringLiteral("Back")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("settingsCard")));
}

namespace {

// The shown dialog's button that says `label`, not a control behind it.
QAbstractButton *dialogButton(const QString &label)
{
    // Without a dialog the answer is null, and click() then does nothing. The text is compared
    // exactly as the button holds it, mnemonics included.
    QDialog *dialog = shown<QDialog>();
    if (!dialog)
        return nullptr;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == label)
            return button;
    }
    return nullptr;
}

} // namespace

// The window's own close (its ✕, Alt+F4, the window manager: one close event) asks as the ✕ of
// the workspace does, Keep Working first; what the question says follows what was exported.
void GuiStories::windowCloseAsksBeforeTheReviewIsLost()
{
    const bool quitOnClose = qApp->quitOnLastWindowClosed();
    // Closing the main window would otherwise end the application, and the remaining stories would
    // have no event loop to run in.
    qApp->setQuitOnLastWindowClosed(false);
    // Runs on each way out, failed checks included, so the next story finds the window shown and
    // the setting as it was.
    const auto restore = qScopeGuard([&] {
        qApp->setQuitOnLastWindowClosed(quitOnClose);
        m_window->show();
    });
    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("closing.pdf"));
    QVERIFY(QFile::exists(input) || QFile::copy(m_storyPdf, input));
    STEP(openThroughBrowseFiles(input));
    STEP(scan());
    STEP(drawQuickBox());
    ManualRedactionCanvasState *state = workspace()->canvasAt(0);
    // The one drawn box is the work that can be lost; the scan alone has blacked nothing out.
    QCOMPARE(state->drawn().size(), 1);

    // close() returns false when the window refuses the event, which it must do while the question
    // is open.
    QVERIFY(!m_window->close());
    QTRY_VERIFY2(textShown(QStringLiteral("The black-outs on this document have not been exported. They are lost when "
                                          "Quendral AI closes.")),
                 qPrintable(shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(shown<QDialog>()->windowTitle(), QStringLiteral("Discard Review?"));
    QVERIFY(m_window->isVisible());
    // Enter takes the default: Keep Working.
    QTest::keyClick(shown<QDialog>(), Qt::Key_Return);
    // The dialog must go while the window and the drawn box stay.
    QTRY_VERIFY(!shown<QDialog>());
    QVERIFY(m_window->isVisible());
    QCOMPARE(workspace()->canvasAt(0)->drawn().size(), 1);

    // Pages 2 and 3 exported, page 1 and its box left out.
    click(chip(QStringLiteral("Export")));
    // The scan's findings were not redacted, so the drawn box is all there is and the export asks
    // about that first.
    QTRY_VERIFY_WITH_TIMEOUT(textShown(QStringLiteral("Manual Redactions Only")), kRealWorkWait);
    // The toolbar has a chip with the same text behind the dialog, so the button is looked up
    // inside the dialog.
    click(dialogButton(QStringLiteral("Export")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("pageSelectionSheet")), kRealWorkWait);
    auto *pages = shown<PageSelectionSheet>();
    QVERIFY(pages);
    QCheckBox *first = pages->pageBox(0);
    QVERIFY(first->isChecked());
    // The style is asked where the tick mark is drawn, because the middle of a wide check box can
    // lie beyond its text, where a click does nothing.
    QStyleOptionButton option;
    option.initFrom(first);
    option.text = first->text();
    click(first, first->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, first).center());
    QTRY_VERIFY(!first->isChecked());
    QVERIFY(clickButton(QStringLiteral("Continue")));
    QTRY_VERIFY2_WITH_TIMEOUT(shownNamed(QStringLiteral("handOverSheet")), qPrintable(shownTexts().join(QLatin1Char('|'))),
                              kRealWorkWait);

    // The sheet says where the files already are, and says it again when Escape closes it.
    const QString pdf = workspace()->lastExportPath().value_or(QString());
    // The log lies beside the PDF and takes its name without the last ending: "report.v2.pdf" goes
    // with "report.v2_redaction_log.csv".
    const QString log = QFileInfo(pdf).path() + QLatin1Char('/') + QFileInfo(pdf).completeBaseName() +
                        QStringLiteral("_redaction_log.csv");
    QVERIFY(QFile::exists(pdf) && QFile::exists(log));
    // The messages show the folder in the platform's own notation, so the expected text is built
    // the same way.
    const QString folder = QDir::toNativeSeparators(theHome->documents());
    QVERIFY2(textShown(QStringLiteral("Already saved in %1: %2 and its redaction log %3.")
                           .arg(folder, QFileInfo(pdf).fileName(), QFileInfo(log).fileName())),
             qPrintable(shownTexts().join(QLatin1Char('|'))));
    QTest::keyClick(shownNamed(QStringLiteral("handOverSheet")), Qt::Key_Escape);
    QTRY_VERIFY(!shownNamed(QStringLiteral("handOverSheet")));
    QTRY_COMPARE(snackText(), QStringLiteral("The PDF and its redaction log stay in %1: %2, %3.")
                                  .arg(folder, QFileInfo(pdf).fileName(), QFileInfo(log).fileName()));

    QVERIFY(!m_window->close());
    // Pages 2 and 3 went out, but the box is on page 1, so the question has to name that page.
    QTRY_VERIFY2(textShown(QStringLiteral("Only some of the black-outs on this document have been exported: those on "
                                          "page 1 have not. They are lost when Quendral AI closes.")),
                 qPrintable(shownTexts().join(QLatin1Char('|'))));
    click(dialogButton(QStringLiteral("Discard")));
    QTRY_VERIFY2(!m_window->isVisible(), "Discard left the window open");
    // Discard empties the workspace as well as closing the window, which comes back for the next
    // story through the guard above.
    QVERIFY(workspace()->pages().isEmpty());
    // Discarding concerns the open review; the file already exported must stay.
    QVERIFY(QFile::exists(pdf));
}

// A file "Open with" or a second start hands over that cannot be opened is refused with its
// reason, and the dashboard stays.
void GuiStories::openWithSaysWhyItCannotOpenAFile()
{
    const QDir inputs(theHome->inputs());
    // A folder whose name ends like a PDF, to show that the name alone does not get it opened.
    QVERIFY(QDir().mkpath(inputs.filePath(QStringLiteral("a folder.pdf"))));
    const QString pdfAsText = inputs.filePath(QStringLiteral("letter.txt"));
    // The reverse case: real PDF contents under a name with another ending.
    QVERIFY(QFile::exists(pdfAsText) || QFile::copy(m_storyPdf, pdfAsText));
    const QString textAsPdf = inputs.filePath(QStringLiteral("notes.pdf"));
    {
        // The inner block closes the file at its end, so its contents are on disk before the file
        // is handed over.
        QFile notes(textAsPdf);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Shopping: milk, bread\n");
    }
    const QList<std::pair<QString, QString>> cases{
        {inputs.filePath(QStringLiteral("gone.pdf")), QStringLiteral("Cannot open \"gone.pdf\": there is no such file.")},
        {inputs.filePath(QStringLiteral("a folder.pdf")),
         QStringLiteral("Cannot open \"a folder.pdf\": it is a folder, not a file.")},
        {pdfAsText, QStringLiteral("Cannot open \"letter.txt\": it holds a PDF, but its name does not end in .pdf. "
                                   "Rename it and open it again.")},
        {textAsPdf, QStringLiteral("Cannot open \"notes.pdf\": it is not a PDF file.")},
    };
    // Speaks from the host's end, so the call takes the path that a file from the desktop takes.
    const MethodChannel channel(fileOpenChannelName(), m_hostEnd);
    for (const auto &[path, said] : cases) {
        // The previous case's message is removed first, so the text that is compared comes from
        // this file.
        screen()->snackBars()->clearSnackBars();
        QCoro::Task<QVariant> handing = channel.invokeMethod(QStringLiteral("openFile"), path);
        QTRY_VERIFY2_WITH_TIMEOUT(snackText() == said, qPrintable(path + QStringLiteral(": ") + snackText()), kRealWorkWait);
        QVERIFY(shownNamed(QStringLiteral("browseFiles")));
        // A refused file must not leave its path behind as the open document.
        QVERIFY(!workspace()->documentPath());
    }
}

// A file handed over that turns out not to open (its name and first bytes promise a page) is
// refused before anything is asked or touched: the open document keeps its pages and its
// black-outs, with or without a review to lose, and the reason is on screen.
void GuiStories::openWithADamagedFileLeavesTheReview()
{
    const QDir inputs(theHome->inputs());
    // Gives the full path, or an empty text if the file could not be written completely; the loop
    // below checks for that before using it.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(inputs.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    QByteArray png;
    {
        // Busy pixels keep the PNG from compressing to almost nothing, so the half that is written
        // below still has its header and a part of the image data.
        QImage noise(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x + y * 3) % 256));
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
    }
    // The array has zero bytes in it, so its length is taken from sizeof, less the closing zero
    // that the string literal adds.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B";
    // Each case has a file name and the beginning of the message expected: contents of another
    // format than the name says, an image cut in half, a broken PDF, and a PDF without pages.
    const QList<std::pair<QString, QString>> cases{
        {write(QStringLiteral("photo.png"), QByteArray(gif, sizeof gif - 1)),
         QStringLiteral("\"photo.png\" could not be opened. The file is a GIF image, not a PNG or JPEG image.")},
        {write(QStringLiteral("cut.png"), png.left(png.size() / 2)),
         QStringLiteral("\"cut.png\" could not be opened. The image is damaged or incomplete")},
        {write(QStringLiteral("broken.pdf"), QByteArray("%PDF-1.4\n%\xE2\xE3 not really\n")),
         QStringLiteral("Cannot open \"broken.pdf\": the PDF file is damaged.")},
        {write(QStringLiteral("pageless.pdf"), QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                                          "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                                          "trailer << /Root 1 0 R >>\n%%EOF\n")),
         QStringLiteral("\"pageless.pdf\" has no pages.")},
    };
    const QString input = inputs.filePath(QStringLiteral("kept review.pdf"));
    QVERIFY(QFile::exists(input) || QFile::copy(m_storyPdf, input));
    STEP(openThroughBrowseFiles(input));
    // The image paths of the open document, against which it is compared after each refusal.
    const QStringList pages = workspace()->imagePaths();
    const MethodChannel channel(fileOpenChannelName(), m_hostEnd);
    // The first round has no black-outs to lose, the second has one drawn box; the bad files must
    // be refused the same way in both.
    for (const bool reviewed : {false, true}) {
        if (reviewed)
            STEP(drawQuickBox());
        // Taken anew in each round: empty in the first, one box in the second.
        const QList<PageRect> black = shownBoxes(*workspace()->canvasAt(0));
        for (const auto &[path, said] : cases) {
            QVERIFY(!path.isEmpty());
            screen()->snackBars()->clearSnackBars();
            QCoro::Task<QVariant> handing = channel.invokeMethod(QStringLiteral("openFile"), path);
            // A question also ends the wait, so that one asked wrongly is reported at once by its
            // title. The message is compared by its beginning, as it may go on with details.
            QTRY_VERIFY2_WITH_TIMEOUT(snackText().startsWith(said) || shown<QDialog>(),
                                      qPrintable(path + QStringLiteral(": ") + snackText()), kRealWorkWait);
            if (QDialog *asked = shown<QDialog>())
                QFAIL(qPrintable(path + QStringLiteral(" was asked about: ") + asked->windowTitle()));
            QVERIFY2(snackText().startsWith(said), qPrintable(snackText()));
            // Path, page images, boxes and the visible page are compared one by one, because a
            // half-done change could replace some and leave others.
            QCOMPARE(workspace()->documentPath(), std::optional<QString>(input));
            QCOMPARE(workspace()->imagePaths(), pages);
            QCOMPARE(shownBoxes(*workspace()->canvasAt(0)), black);
            QVERIFY2(shownCanvas() && shownCanvas()->isVisible(), "the open document's page is no longer shown");
            QVERIFY(chip(QStringLiteral("Scan")));
        }
    }
    // The review is still there to lose: the window's close asks.
    QVERIFY(workspace()->hasUnexportedWork());
}

// A file handed over while the Library or Settings is shown comes to the front in the Scanner
// tab, its page fitted and its toolbar complete, without a page being turned.
void GuiStories::openWithFromAnotherScreenShowsTheDocumentAtOnce_data()
{
    QTest::addColumn<QString>("screenButton");
    QTest::addColumn<QString>("shownName"); // a widget of that screen, gone once the document shows
    // This row names no widget, so the test waits for a library row or the note that there are no
    // documents, and it leaves out the later check that a widget has gone.
    QTest::newRow("the Library tab") << QStringLiteral("Library") << QString();
    QTest::newRow("Settings") << QStringLiteral("Settings") << QStringLiteral("settingsCard");
}

void GuiStories::openWithFromAnotherScreenShowsTheDocumentAtOnce()
{
    QFETCH(QString, screenButton);
    QFETCH(QString, shownName);
    // init() has brought the dashboard back for this row, so no document is open when the other
    // screen is chosen.
    QVERIFY(clickButton(screenButton));
    if (shownName.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("libraryRow")) || textShown(QStringLiteral("No documents")),
                                 kRealWorkWait);
    else
        QTRY_VERIFY_WITH_TIMEOUT(shownNamed(shownName), kRealWorkWait);
    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("from another screen.pdf"));
    QVERIFY(QFile::exists(input) || QFile::copy(m_storyPdf, input));
    const MethodChannel channel(fileOpenChannelName(), m_hostEnd);
    QCoro::Task<QVariant> handing = channel.invokeMethod(QStringLiteral("openFile"), input);
    // The path is compared as well as the number of pages, so the wait ends on this document and
    // no other.
    QTRY_VERIFY2_WITH_TIMEOUT(workspace() && workspace()->documentPath() == input && !workspace()->isProcessing() &&
                                  workspace()->imagePaths().size() == 3,
                              qPrintable(shownTexts().join(QLatin1Char('|'))), kRealWorkWait);
    QAbstractButton *scanner = shownButton(QStringLiteral("Scanner"));
    const QString inFront = screenButton + QStringLiteral(" stays in front of the handed-over document");
    // Checked without a wait: when the document's pages are in, the Scanner tab must already be in
    // front.
    QVERIFY2(scanner && scanner->isChecked(), qPrintable(inFront));
    if (!shownName.isEmpty())
        QVERIFY2(!shownNamed(shownName), qPrintable(inFront));
    // The widget can be there before its picture is, and its height says something about the page
    // once the picture has loaded.
    QTRY_VERIFY2_WITH_TIMEOUT(shownCanvas() && shownCanvas()->isVisible() && shownCanvas()->isImageLoaded(),
                              "the handed-over page is not shown", kRealWorkWait);
    // More than three quarters of the pager's height must be filled: in a pager 800 high the page
    // has to be taller than 600. A page laid out before the tab was shown would stay smaller.
    QTRY_VERIFY2(shownCanvas()->height() > screen()->pager()->height() * 3 / 4,
                 qPrintable(QStringLiteral("the page is %1 × %2 in a pager %3 high")
                                .arg(shownCanvas()->width()).arg(shownCanvas()->height())
                                .arg(screen()->pager()->height())));
    // The toolbar follows the document on its own turn of the event loop, which under load can
    // come after the page is drawn.
    QTRY_VERIFY2_WITH_TIMEOUT(chip(QStringLiteral("Scan")) && chip(QStringLiteral("Export")), "the toolbar is empty",
                              kRealWorkWait);
    QVERIFY(textShown(QStringLiteral("1/3")));
}

// Whatever the screen, each control and text of the paths a person takes lies within the
// window and the screen's available area; the page is as tall as the window allows.
void GuiStories::everythingWithinReach()
{
    // The label names the screen in the failure text, before the list of what is cut.
    const auto inReach = [](const char *where) {
        const QStringList cut = outOfReach();
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), cut.join(QStringLiteral("; ")))));
    };
    STEP(inReach("dashboard"));
    const QString input = QDir(theHome->inputs()).filePath(QStringLiteral("reach.pdf"));
    QVERIFY(QFile::exists(input) || QFile::copy(m_storyPdf, input));
    STEP(openThroughBrowseFiles(input));
    STEP(inReach("the pages before the scan"));
    STEP(scan());
    STEP(inReach("the results"));
    click(chip(QStringLiteral("Redact")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("redactAllButton")), kRealWorkWait);
    STEP(inReach("the assistant"));
    click(shownNamed(QStringLiteral("chatClose")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("copilotChat")));

    // The page follows the window: a taller window, a taller page at Fit.
    click(chip(QStringLiteral("Fit")));
    QTRY_VERIFY(chip(QStringLiteral("Full")));
    QTRY_VERIFY_WITH_TIMEOUT(shownCanvas() && shownCanvas()->isImageLoaded(), kRealWorkWait);
    // Read after the picture has loaded at Fit, so it is the fitted height and not that of an
    // empty canvas.
    const int before = shownCanvas()->height();
    // Kept so that the window can be given back its exact size below; later stories use the same
    // window.
    const QSize size = m_window->size();
    const QSize screen = m_window->screen()->size();
    // The screen's size and pixel ratio go into the name, so runs on different screens keep
    // separate pictures.
    keepScreenshot(m_window.get(), QStringLiteral("within_reach_at_fit_%1x%2_ratio_%3")
                                       .arg(screen.width()).arg(screen.height()).arg(m_window->devicePixelRatio()));
    // Small enough that the page at Fit must give up height, whatever held it before.
    m_window->resize(size.width(), size.height() * 3 / 5);
    // The window goes to three fifths of its height, from 1000 to 600 for example. The page must
    // lose more than 50, so a change of a few pixels does not pass for following the window.
    QTRY_VERIFY2(shownCanvas()->height() < before - 50,
                 qPrintable(QStringLiteral("the page stays %1 high in a smaller window").arg(shownCanvas()->height())));
    const int small = shownCanvas()->height();
    // The way back is tested separately, since a page can follow a shrinking window and still fail
    // to grow again.
    m_window->resize(size);
    // Back at its size, the page takes the room again.
    QTRY_VERIFY2(shownCanvas()->height() > small + 50,
                 qPrintable(QStringLiteral("the page stays %1 high, was %2 in the small window")
                                .arg(shownCanvas()->height()).arg(small)));

    // Nothing was blacked out in this story, so the document closes without a question.
    QVERIFY(clickButton(QStringLiteral("Close")));
    QTRY_VERIFY(shownNamed(QStringLiteral("browseFiles")));
    QVERIFY(clickButton(QStringLiteral("Library")));
    // The library can be empty when this story is run by itself, so the note about no documents is
    // accepted too.
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("libraryRow")) || textShown(QStringLiteral("No documents")), kRealWorkWait);
    STEP(inReach("the library"));
    QVERIFY(clickButton(QStringLiteral("Scanner")));
    QVERIFY(clickButton(QStringLiteral("Settings")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("settingsCard")), kRealWorkWait);
    STEP(inReach("settings"));
    QVERIFY(clickButton(QStringLiteral("Back")));
    QTRY_VERIFY(!shownNamed(QStringLiteral("settingsCard")));
}

int main(int argc, char **argv)
{
    // Before the application: Qt and the program read the home and XDG folders once.
    GuiHome home;
    // The stories have no constructor argument for the home, so they reach it through this
    // pointer; it stays valid until main() returns.
    theHome = &home;
    // Inside the private home as well: nothing of the machine's own settings or data is read.
    QStandardPaths::setTestModeEnabled(true);
    // Declared after the home and before the stories, so on the way out the stories go first, then
    // the application, then the temporary folders.
    std::unique_ptr<QApplication> app(quendralCreateApplication(argc, argv));
    // These two names are part of the path that GuiHome::library() builds, so they are set before
    // a story asks for it.
    QCoreApplication::setOrganizationName(QStringLiteral("com.quendral"));
    QCoreApplication::setApplicationName(QStringLiteral("quendral"));
    GuiStories stories;
    // The arguments are passed on, so a single story can be chosen by its name on the command
    // line.
    const int failed = QTest::qExec(&stories, argc, argv);
    // qExec() returns the number of failed tests, and an exit status keeps just its low eight
    // bits: 256 failures would read as 0, so any failure becomes 1.
    return failed != 0 ? 1 : 0;
}

#include "tst_gui.moc"
