/*
 * Measures geometry and rendered pixels to check that the floating toolbar, count badge, snack bar
 * and missing-page banner stay usable and readable over a page. Some tests feed a bare
 * FloatingToolbar with a ToolbarModel; the others build a ScreenRig, a real DocumentPickerScreen
 * whose file pick comes from the fixture. Loading and scanning end in the event loop, so state is
 * polled before a rectangle is read, and rectangles of different widgets are mapped to one
 * ancestor before they are compared. Several tests that scan also wait for the library's document
 * id before the rig goes.
 */
#include "tst_workspace_layout.h"

#include "painted_contrast.h"
#include "real_work_wait.h"
#include "../detection/ocr_page_builder.h"
#include "detection/redaction_intent.h"
#include "workspace/snack_bar_overlay.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/document_picker_screen.h"
#include "workspace/floating_toolbar.h"
#include "workspace/page_pager.h"
#include "workspace_fixture.h"
#include "base/latch.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>

using namespace quendral;
using namespace wstest;

// Lets a whole model travel through QVariant, which addColumn and QFETCH need. The macro has to
// stand outside every namespace, hence the full name.
Q_DECLARE_METATYPE(quendral::ToolbarModel)

namespace {

// Sets action, label and colour and leaves the other members at their defaults; a row that needs a
// loading or disabled chip changes it in the model afterwards.
ToolbarChip makeChip(ToolbarAction action, const QString &label)
{
    ToolbarChip chip;
    chip.action = action;
    chip.label = label;
    chip.colour = Qt::white;
    return chip;
}

// The results view's row as a document opens: Draw, Fit, Export, Redact.
ToolbarModel resultsRow()
{
    ToolbarModel model;
    // The order counts: the data rows below reach Fit as chips[1] and Export as chips[2].
    model.chips = {makeChip(ToolbarAction::draw, QStringLiteral("Draw")), makeChip(ToolbarAction::fit, QStringLiteral("Fit")),
                   makeChip(ToolbarAction::exportPdf, QStringLiteral("Export")),
                   makeChip(ToolbarAction::redact, QStringLiteral("Redact"))};
    return model;
}

// Returns null for a label that is absent or hidden, so it doubles as a wait condition. Nothing is
// visible before the toolbar's window is shown, so look chips up after show().
QToolButton *shownChip(const QWidget &toolbar, const QString &label)
{
    for (QToolButton *b : toolbar.findChildren<QToolButton *>())
        if (b->isVisible() && b->text() == label)
            return b;
    return nullptr;
}

// The Scanner screen on the fixture's services, its dialogs and pick answered by the test.
struct ScreenRig {
    // Declared before the screen, so destroyed after it: the screen holds pointers to this rig's
    // ports and a reference to its library.
    Rig rig;
    std::unique_ptr<DocumentPickerScreen> screen;
    explicit ScreenRig(std::function<void(WorkspaceServices &)> adjust = {})
    {
        WorkspacePorts ports;
        ports.fileDialogs = &rig.ports;
        ports.prompter = &rig.ports;
        // adjust edits this local set before the screen is constructed from it, so a test can wrap
        // one service and keep the others as the fixture made them.
        WorkspaceServices services = rig.screenServices();
        if (adjust)
            adjust(services);
        screen = std::make_unique<DocumentPickerScreen>(services, *rig.library, ports);
        screen->resize(900, 700);
        screen->show();
    }
    WorkspaceController &c() { return screen->controller(); }
    // Opens the image by the pick, presses Scan and waits for the results view's first page.
    void openAndScan(const QString &image)
    {
        rig.ports.pick = {image};
        test::await(c()._pickDocument());
        // A QTRY macro that fails returns from openAndScan() alone, not from the test; callers
        // check currentTestFailed() before they go on.
        QTRY_VERIFY_WITH_TIMEOUT(shownChip(*screen->toolbar(), QStringLiteral("Scan")), test::kRealWorkWait);
        shownChip(*screen->toolbar(), QStringLiteral("Scan"))->click();
        // Redact stands in the results row but not in the raw one, so it marks the change of view.
        // The image is awaited too, since callers measure the canvas straight afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(shownChip(*screen->toolbar(), QStringLiteral("Redact")) && screen->canvasWidget(0) &&
                                     screen->canvasWidget(0)->isImageLoaded(),
                                 test::kRealWorkWait);
    }
};

// Where a page's canvas ends, in the coordinates of the box the toolbar floats in.
int canvasBottom(const ManualRedactionCanvas *canvas, const QWidget *box)
{
    // The last pixel row, not the one after it: a canvas 400 high whose top is at 10 ends at 409.
    return canvas->mapTo(box, QPoint(0, canvas->height() - 1)).y();
}

// The part of a page's canvas on screen, in the coordinates of the box the toolbar floats in:
// every widget between them clips it.
QRect shownPartOf(const ManualRedactionCanvas *canvas, const QWidget *box)
{
    // Starts from the full canvas, which may reach far outside the window: one 1000 high scrolled
    // to -200, in a parent 600 high at 0, is cut down to rows 0 to 599. mapTo() needs box to be an
    // ancestor of the canvas.
    QRect shown(canvas->mapTo(box, QPoint(0, 0)), canvas->size());
    // Stops before box, whose own edges do not clip. A canvas wholly out of sight leaves an empty
    // rectangle, which intersects nothing.
    for (const QWidget *w = canvas->parentWidget(); w && w != box; w = w->parentWidget())
        shown &= QRect(w->mapTo(box, QPoint(0, 0)), w->size());
    return shown;
}

} // namespace

// Each row gives the model that replaces resultsRow(), the label aimed at while the old row
// showed, and the action the click must still send, as the int the test compares at its end.
void WorkspaceLayoutTest::chipsStayUnderThePointer_data()
{
    QTest::addColumn<ToolbarModel>("after");
    QTest::addColumn<QString>("aimed");
    QTest::addColumn<int>("action");

    ToolbarModel undo = resultsRow();
    undo.chips.append(makeChip(ToolbarAction::undo, QStringLiteral("Undo")));
    QTest::newRow("Undo appears") << undo << QStringLiteral("Export") << int(ToolbarAction::exportPdf);

    // Builds on the Undo model, so two chips and a badge arrive in a single change.
    ToolbarModel all = undo;
    all.chips.append(makeChip(ToolbarAction::clearPage, QStringLiteral("Clear page")));
    all.badge = QStringLiteral("12/13");
    QTest::newRow("Undo, a badge and Clear page appear") << all << QStringLiteral("Redact") << int(ToolbarAction::redact);

    // Sets the badge without a Clear page chip, so a shift of Redact could come from the badge
    // alone.
    ToolbarModel badge = resultsRow();
    badge.badge = QStringLiteral("2/3");
    QTest::newRow("a badge appears alone") << badge << QStringLiteral("Redact") << int(ToolbarAction::redact);

    // Replaces Export's label by a much longer one. The test then finds no chip called Export and
    // skips its rectangle, but Redact, its right-hand neighbour, must not be pushed aside.
    ToolbarModel progress = resultsRow();
    progress.chips[2].label = QStringLiteral("Detecting PII \u2014 names and addresses");
    progress.chips[2].loading = true;
    progress.chips[2].enabled = false;
    QTest::newRow("Export says a long progress") << progress << QStringLiteral("Redact") << int(ToolbarAction::redact);

    // The action stays fit and just the label changes; Export, next to it, must keep its place.
    ToolbarModel full = resultsRow();
    full.chips[1].label = QStringLiteral("Full");
    QTest::newRow("Fit turns into Full") << full << QStringLiteral("Export") << int(ToolbarAction::exportPdf);
}

// A click aimed at a chip before the row changed lands on that chip after it.
void WorkspaceLayoutTest::chipsStayUnderThePointer()
{
    QFETCH(ToolbarModel, after);
    QFETCH(QString, aimed);
    QFETCH(int, action);

    FloatingToolbar toolbar;
    toolbar.resize(884, 76);
    toolbar.setModel(resultsRow());
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    // Runs the layout now instead of at a later layout event, so the rectangles read next are the
    // final ones.
    toolbar.layout()->activate();
    QMap<QString, QRect> before;
    // Dereferenced unchecked: all four chips of resultsRow() have to be visible at the toolbar's
    // width of 884.
    for (const ToolbarChip &chip : resultsRow().chips)
        before.insert(chip.label, shownChip(toolbar, chip.label)->geometry());
    // A chip's geometry is in the toolbar's coordinates, the same ones childAt() takes below.
    const QPoint aim = before.value(aimed).center();

    toolbar.setModel(after);
    toolbar.layout()->activate();
    // Chips that kept their label must keep their exact rectangle, which is stricter than still
    // lying under the pointer.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (QToolButton *still = shownChip(toolbar, it.key()))
            QCOMPARE(still->geometry(), it.value());
    }
    // Created after the model change, so it counts nothing but the signals of the click.
    QSignalSpy taps(&toolbar, &FloatingToolbar::actionTriggered);
    // Takes whatever widget now lies at the old point instead of looking the chip up by name. Had
    // Redact moved, this would be its neighbour or nothing, and the test would fail here or on the
    // action.
    QWidget *under = toolbar.childAt(aim);
    QVERIFY2(under, "the click lands between the chips");
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&toolbar, aim));
    QCOMPARE(taps.size(), 1);
    QCOMPARE(int(taps.first().first().value<ToolbarAction>()), action);
}

// Steps are a comma-separated list carried out in order; "remove" takes away the drawn box with
// index 0, so it has to follow "rect".
void WorkspaceLayoutTest::chipLabelsReadableOverAWhitePage_data()
{
    QTest::addColumn<bool>("results");
    QTest::addColumn<QString>("steps");
    QTest::newRow("raw view") << false << QString();
    QTest::newRow("results at Full width") << true << QString();
    QTest::newRow("results at Fit, drawing") << true << QStringLiteral("fit,draw");
    QTest::newRow("Undo, badge and Clear page") << true << QStringLiteral("rect,remove");
}

// The toolbar floats over the page: its labels stay readable whatever lies under it.
void WorkspaceLayoutTest::chipLabelsReadableOverAWhitePage()
{
    QFETCH(bool, results);
    QFETCH(QString, steps);
    Rig rig;
    rig.ports.pick = {writeBytes(rig.path(QStringLiteral("p.png")), 60'000)};
    test::await(rig.c()._pickDocument());
    if (results)
        test::await(rig.c()._runAiShield());
    // SkipEmptyParts makes an empty list mean no steps; without it, splitting an empty string
    // gives one empty step.
    for (const QString &step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("draw"))
            rig.c().toggleDrawingOnCurrentPage();
        else if (step == QLatin1String("fit"))
            rig.c().toggleFitToScreen();
        else if (step == QLatin1String("rect"))
            rig.c().canvasAt(0)->addDrawnRect({1, 1, 10, 10});
        else if (step == QLatin1String("remove"))
            rig.c().canvasAt(0)->removeDrawnRect(0);
    }

    // A plain white widget serves as the page, so whatever the toolbar lets through from behind is
    // white.
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette white = page.palette();
    white.setColor(QPalette::Window, Qt::white);
    page.setPalette(white);
    page.resize(900, 200);
    auto *toolbar = new FloatingToolbar(&page);
    // The model comes from the controller's actual state after the steps, so these are the labels
    // a user would see in that state.
    toolbar->setModel(ToolbarModel::build(rig.c(), results));
    // 8 pixels free on either side of a page 900 wide: 900 - 2 × 8 = 884, the width the pointer
    // test uses as well.
    toolbar->setGeometry(8, 100, 884, 88);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QList<test::ShownContrast> measured = test::shownContrasts(toolbar);
    // If no text were measured, there might be no faint text to report either, and the check below
    // would prove nothing.
    QVERIFY(!measured.isEmpty());
    const QStringList faint = test::faintTexts(toolbar);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
}

// At Fit the whole page shows above the toolbar, in both views, and a taller window gives it
// more room.
void WorkspaceLayoutTest::pageAtFitClearsTheToolbarAndFollowsTheWindow()
{
    ScreenRig s;
    // Higher than wide, so height is the limit at Fit: 700 / 400 = 1.75 against 900 / 240 = 3.75.
    // In the window 1000 high it still is, at 2.5, which is why the page can grow there.
    s.rig.ports.pick = {writeNoisePng(s.rig.path(QStringLiteral("tall.png")), 240, 400)};
    test::await(s.c()._pickDocument());
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(0) && s.screen->canvasWidget(0)->isImageLoaded() &&
                                 s.screen->toolbar()->isVisible(),
                             test::kRealWorkWait);
    QWidget *box = s.screen->toolbar()->parentWidget();
    // Looks the canvas up at each call, because the view changes during the test. While there is
    // no canvas it answers false, which keeps the QTRY macros polling.
    const auto clears = [&] {
        const ManualRedactionCanvas *canvas = s.screen->canvasWidget(0);
        return canvas && canvasBottom(canvas, box) < s.screen->toolbar()->geometry().top();
    };
    QTRY_VERIFY2(clears(), "the raw page runs under the toolbar");

    shownChip(*s.screen->toolbar(), QStringLiteral("Scan"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownChip(*s.screen->toolbar(), QStringLiteral("Redact")), test::kRealWorkWait);
    // The chip names the mode a click leads to, so once Fit has worked it reads Full.
    shownChip(*s.screen->toolbar(), QStringLiteral("Fit"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownChip(*s.screen->toolbar(), QStringLiteral("Full")) && s.screen->canvasWidget(0) &&
                                 s.screen->canvasWidget(0)->isImageLoaded(),
                             test::kRealWorkWait);
    QTRY_VERIFY2(clears(), "the page at Fit runs under the toolbar");
    const int height = s.screen->canvasWidget(0)->height();

    s.screen->resize(900, 1000);
    // The window gains 300 pixels in height; more than 200 of them must reach the page, which
    // leaves some slack for margins and rounding.
    QTRY_VERIFY2(s.screen->canvasWidget(0)->height() > height + 200, "the page keeps its height in a taller window");
    QTRY_VERIFY2(clears(), "in a taller window the page runs under the toolbar");
    // The scan's library save finishes before the screen goes.
    QTRY_VERIFY_WITH_TIMEOUT(s.c().libraryDocumentId().has_value(), test::kRealWorkWait);
}

// A page that could not be loaded says so in its place, readable on the application's dark
// ground (which the window's root has, not the application as a whole).
void WorkspaceLayoutTest::failedPageBannerReadable()
{
    ScreenRig s([](WorkspaceServices &services) {
        // Copied before the member is overwritten; the wrapper would otherwise end up calling
        // itself.
        auto render = services.renderPage;
        services.renderPage = [render](std::shared_ptr<PdfDocument> document, int n) -> QCoro::Task<QString> {
            if (n == 1)
                throw std::runtime_error("Cannot write a temporary file: No space left on device");
            co_return co_await render(std::move(document), n);
        };
    });
    QPalette dark = s.screen->palette();
    dark.setColor(QPalette::Window, QColor(0x0A, 0x0A, 0x0B));
    dark.setColor(QPalette::WindowText, Qt::white);
    s.screen->setPalette(dark);
    s.screen->setAutoFillBackground(true);
    s.rig.ports.pick = {writePdf(s.rig.path(QStringLiteral("three.pdf")), 3)};
    test::await(s.c()._pickDocument());
    // Finds the banner afresh at each use, by object name on the page now shown, and gives null
    // while there is no such page or banner.
    const auto banner = [&]() -> QLabel * {
        QWidget *page = s.screen->pager()->pageAt(s.screen->pager()->currentPage());
        return page ? page->findChild<QLabel *>(QStringLiteral("pageMissing")) : nullptr;
    };
    // With no failed page the search stops at the end and yields the list's size, so "less than
    // pageCount()" in the wait below means that one was found.
    const auto failedPage = [&] {
        const QList<Page> &pages = s.c().pages();
        return int(std::find_if(pages.cbegin(), pages.cend(), [](const Page &p) { return p.isFailed(); }) - pages.cbegin());
    };
    QTRY_VERIFY_WITH_TIMEOUT(failedPage() < s.c().pageCount() && !s.c().isProcessing(), test::kRealWorkWait);
    s.screen->pager()->jumpToPage(failedPage());
    QTRY_VERIFY(banner() && banner()->isVisible());
    // The banner is blanked and then restored. The second lambda captures the text when it is
    // created, before the first one can run, so the original wording comes back.
    const double raw = test::contrastOfChange(banner(), [&] { banner()->setText(QStringLiteral(" ")); },
                                              [text = banner()->text(), &banner] { banner()->setText(text); });
    // 4.5:1 is the WCAG AA minimum for text of normal size.
    QVERIFY2(raw >= 4.5, qPrintable(QStringLiteral("before the scan: %1:1").arg(raw, 0, 'f', 2)));

    QTRY_VERIFY2_WITH_TIMEOUT(shownChip(*s.screen->toolbar(), QStringLiteral("Scan")),
                              qPrintable(s.screen->toolbar()->rowTexts().join(QLatin1Char('|'))), test::kRealWorkWait);
    shownChip(*s.screen->toolbar(), QStringLiteral("Scan"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownChip(*s.screen->toolbar(), QStringLiteral("Redact")), test::kRealWorkWait);
    // The jump and the wait are repeated, since the results view has to show its own banner for
    // the failed page.
    s.screen->pager()->jumpToPage(failedPage());
    QTRY_VERIFY(banner() && banner()->isVisible());
    const QStringList faint = test::faintTexts(banner());
    QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("after the scan: ") + faint.join(QStringLiteral("; "))));
}

// After the scan the page shows at full width, taller than the window: no line of it lies under
// the toolbar, at the top of the page nor scrolled to its end.
void WorkspaceLayoutTest::noPageTextUnderTheToolbarAfterTheScan()
{
    ScreenRig s;
    s.openAndScan(writeNoisePng(s.rig.path(QStringLiteral("tall.png")), 240, 400));
    if (QTest::currentTestFailed())
        return;
    // A chip reading Fit means that the page now shows at full width.
    QVERIFY(shownChip(*s.screen->toolbar(), QStringLiteral("Fit")));
    const ManualRedactionCanvas *canvas = s.screen->canvasWidget(0);
    QWidget *box = s.screen->toolbar()->parentWidget();
    auto *column = qobject_cast<QScrollArea *>(s.screen->pager()->pageAt(0));
    QVERIFY(column);
    // At a width near 900 the 240 × 400 image becomes about 1500 high, well over the window's 700.
    // Without something to scroll, both passes of the loop would look at the same position.
    QTRY_VERIFY2(column->verticalScrollBar()->maximum() > 0, "the page at full width fits the window: nothing to check");
    for (const bool atEnd : {false, true}) {
        column->verticalScrollBar()->setValue(atEnd ? column->verticalScrollBar()->maximum() : 0);
        const QRect shown = shownPartOf(canvas, box);
        // An empty rectangle intersects nothing, so the check below would pass without a page in
        // view.
        QVERIFY(!shown.isEmpty());
        QVERIFY2(!shown.intersects(s.screen->toolbar()->geometry()),
                 qPrintable(QStringLiteral("%1: the page shows down to %2, the toolbar starts at %3")
                                .arg(atEnd ? QStringLiteral("scrolled to the end") : QStringLiteral("at the top"))
                                .arg(shown.bottom())
                                .arg(s.screen->toolbar()->geometry().top())));
    }
    QTRY_VERIFY_WITH_TIMEOUT(s.c().libraryDocumentId().has_value(), test::kRealWorkWait);
}

// A page whose text runs from its top left corner to its bottom edge, a number to black out
// in the middle.
OcrResult edgeToEdgePage()
{
    // Meant for the 600 × 400 image the test opens: the last line starts at 376, close to the
    // bottom edge.
    OcrPageBuilder page;
    page.line(QStringLiteral("Acme Corp invoice"), 2, 2);
    page.line(QStringLiteral("SSN 123-45-6789"), 190);
    page.line(QStringLiteral("Signed by the account holder"), 376, 2);
    OcrResult result;
    // as_const keeps the range-for from detaching the Qt list.
    for (const OcrElement &line : std::as_const(page.lines))
        result.fullText += line.text + QLatin1Char('\n');
    result.words = page.words;
    result.lines = page.lines;
    return result;
}

// The small window has a little over a quarter of the large one's area (560 × 460 against 1280 ×
// 720), so page, badge, bar and chips crowd each other far more.
void WorkspaceLayoutTest::badgeAndSnackBarCoverNoTextNorChip_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("floating"); // the snack bar's kind: the scan's notice floats
    QTest::newRow("1280 × 720, a notice") << QSize(1280, 720) << true;
    QTest::newRow("1280 × 720, a plain bar") << QSize(1280, 720) << false;
    QTest::newRow("a small window, a notice") << QSize(560, 460) << true;
}

// With black-outs on the page its count badge shows, and a snack bar over the results view:
// in window coordinates neither covers a word of the page as it shows (at the top and scrolled
// to the end) nor a chip of the toolbar.
void WorkspaceLayoutTest::badgeAndSnackBarCoverNoTextNorChip()
{
    QFETCH(QSize, window);
    QFETCH(bool, floating);
    ScreenRig s([](WorkspaceServices &services) {
        // The picture is noise, so the words and their places come from here and do not depend on
        // any recognition.
        services.extractText = [](QString) -> QCoro::Task<OcrResult> { co_return edgeToEdgePage(); };
    });
    s.screen->resize(window);
    s.openAndScan(writeNoisePng(s.rig.path(QStringLiteral("wide.png")), 600, 400));
    if (QTest::currentTestFailed())
        return;
    // Puts black bars on the page; without them there would be no count and so no badge to check.
    test::await(s.c().bridge().executeIntent(
        RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll)));
    // A minute outlasts the checks, so the bar cannot time out halfway through them.
    s.screen->snackBars()->showSnackBar(QStringLiteral("Automatic detection can make mistakes — click any black bar "
                                                       "to review and reveal it."),
                                        std::chrono::minutes(1), floating);
    const ManualRedactionCanvas *canvas = s.screen->canvasWidget(0);
    QTRY_VERIFY(!canvas->badgeRect().isEmpty() && s.screen->snackBars()->isVisible());

    const QWidget *screen = s.screen.get();
    // mapTo() only shifts a point, so the size carries over unchanged.
    const auto inWindow = [screen](const QWidget *widget, const QRect &rect) {
        return QRect(widget->mapTo(screen, rect.topLeft()), rect.size());
    };
    // Collected once, ahead of the loop: scrolling moves the page, while the toolbar stays where
    // it is.
    QList<QRect> chips;
    for (const QToolButton *chip : s.screen->toolbar()->findChildren<QToolButton *>())
        if (chip->isVisible())
            chips.append(inWindow(chip, chip->rect()));
    QVERIFY(!chips.isEmpty());
    auto *column = qobject_cast<QScrollArea *>(s.screen->pager()->pageAt(0));
    QVERIFY(column);
    for (const bool atEnd : {false, true}) {
        column->verticalScrollBar()->setValue(atEnd ? column->verticalScrollBar()->maximum() : 0);
        // Lets events posted by the scrolling be handled before anything is measured.
        QCoreApplication::processEvents();
        const QRect shownPage = shownPartOf(canvas, s.screen.get());
        // Cut to the visible part of the page, so a badge scrolled out of sight is empty and
        // covers nothing.
        const QRect badge = inWindow(canvas, canvas->badgeRect()) & shownPage;
        const QRect snack = s.screen->snackBars()->geometry();
        const QString where = atEnd ? QStringLiteral("scrolled to the end") : QStringLiteral("at the top");
        for (const QRect &chip : std::as_const(chips)) {
            QVERIFY2(!snack.intersects(chip), qPrintable(where + QStringLiteral(": the snack bar covers a chip")));
            QVERIFY2(!badge.intersects(chip), qPrintable(where + QStringLiteral(": the badge covers a chip")));
        }
        for (const OcrElement &word : s.c().pages().value(0).words) {
            // Word boxes are in the image's coordinates and go through the canvas mapping first.
            // toAlignedRect() rounds outwards, so a pixel touched in part counts: 10.4 to 20.2
            // becomes 10 to 21.
            const QRect box = inWindow(canvas, canvas->mapping().toCanvasRect(word.rect).toAlignedRect()) & shownPage;
            // This word is scrolled out of view at the moment; the other pass may show it.
            if (box.isEmpty())
                continue;
            QVERIFY2(!badge.intersects(box), qPrintable(where + QStringLiteral(": the badge covers \"%1\"").arg(word.text)));
            QVERIFY2(!snack.intersects(box), qPrintable(where + QStringLiteral(": the snack bar covers \"%1\"").arg(word.text)));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(s.c().libraryDocumentId().has_value(), test::kRealWorkWait);
}

// A PDF's page count is known once it is open: the counter says it while the pages render.
void WorkspaceLayoutTest::pageCounterSaysThePdfsPagesWhileTheyComeIn()
{
    const auto gate = std::make_shared<Latch>();
    ScreenRig s([gate](WorkspaceServices &services) {
        // The init-capture reads the old service before the assignment replaces it.
        services.renderPage = [render = services.renderPage, gate](std::shared_ptr<PdfDocument> document,
                                                                   int n) -> QCoro::Task<QString> {
            // A lambda coroutine reaches its captures through the lambda object, not through its
            // own frame. These copies live in the frame and stay valid after the first co_await.
            const auto draw = render;
            const auto held = gate;
            QString image = co_await draw(std::move(document), n);
            // Later pages are rendered but not handed over until the gate opens, which holds the
            // intake at a single page.
            if (n > 1)
                co_await held->wait();
            co_return image;
        };
    });
    s.rig.ports.pick = {writePdf(s.rig.path(QStringLiteral("five.pdf")), 5)};
    // Started but not awaited: it cannot end before the gate opens further down.
    QCoro::Task<> picking = s.c()._pickDocument();
    auto *counter = s.screen->findChild<QLabel *>(QStringLiteral("pageCounter"));
    QVERIFY(counter);
    // pageCount() counts the pages that have come in, here one, so the 5 in the counter's text has
    // to come from the opened PDF.
    QTRY_VERIFY_WITH_TIMEOUT(s.c().pageCount() == 1 && s.screen->canvasWidget(0), test::kRealWorkWait);
    QTRY_VERIFY2(counter->isVisible() && counter->text() == QStringLiteral("1/5"),
                 qPrintable(QStringLiteral("the counter reads \"%1\" with 1 of 5 pages in").arg(counter->text())));
    // Open first, then await; the other way round the intake would never finish.
    gate->open();
    test::await(std::move(picking));
    QTRY_COMPARE(counter->text(), QStringLiteral("1/5"));
}

// Tab from the page reaches every chip of the toolbar, and the chip with the focus shows it.
void WorkspaceLayoutTest::toolbarChipsShowTheFocusUnderTab()
{
    ScreenRig s;
    s.rig.ports.pick = {writeNoisePng(s.rig.path(QStringLiteral("page.png")))};
    test::await(s.c()._pickDocument());
    QTRY_VERIFY_WITH_TIMEOUT(shownChip(*s.screen->toolbar(), QStringLiteral("Scan")) && s.screen->canvasWidget(0),
                             test::kRealWorkWait);
    // Without an active window Qt has no focus widget, and the Tab presses would have nowhere to
    // go.
    QApplication::setActiveWindow(s.screen.get());
    QVERIFY(QTest::qWaitForWindowActive(s.screen.get()));
    s.screen->canvasWidget(0)->setFocus(Qt::OtherFocusReason);
    // Pictures of the chips while the canvas has the focus, keyed by label, so the labels in the
    // row must differ.
    QHash<QString, QImage> plain;
    for (QToolButton *chip : s.screen->toolbar()->findChildren<QToolButton *>()) {
        if (chip->isVisible())
            plain.insert(chip->text(), chip->grab().toImage());
    }
    QVERIFY(plain.size() >= 3);
    QStringList marked;
    // The limit of 30 ends the loop when Tab never reaches some chip. Other widgets may lie in
    // between, so there are many more presses than chips.
    for (int press = 0; press < 30 && marked.size() < plain.size(); ++press) {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *chip = qobject_cast<QToolButton *>(QApplication::focusWidget());
        if (!chip || chip->parentWidget() != s.screen->toolbar() || marked.contains(chip->text()))
            continue;
        // Any difference in pixels from the unfocused picture counts as showing the focus.
        QVERIFY2(chip->grab().toImage() != plain.value(chip->text()), qPrintable(chip->text() + QStringLiteral(" shows no focus")));
        marked << chip->text();
    }
    QVERIFY2(marked.size() == plain.size(), qPrintable(QStringLiteral("Tab reached only ") + marked.join(QStringLiteral(", "))));
}
