/*
 * Drives the workspace from opening files through scan, drawing, redaction, undo and the library
 * save, and checks what the toolbar, pages, keys and dialogs do. Tests of the toolbar's contents
 * use a bare Rig and compare what ToolbarModel::build() returns; the others act on a real
 * DocumentPickerScreen inside a ScreenRig, with dialogs answered by the fixture or shown for real.
 * The usual order is pick, wait for the pages, scan, wait for the results view, then act.
 * Rendering and scanning end in the event loop, so a step taken without its wait would find chips
 * or canvases missing.
 */
#include "tst_workspace_screen.h"

#include "redactions.h"
#include "../detection/ocr_page_builder.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/chat/chat_bubble.h"
#include "workspace/chat/copilot_chat.h"
#include "workspace/chat/copilot_chat_controller.h"
#include "workspace/document_picker_screen.h"
#include "workspace/floating_toolbar.h"
#include "workspace/page_pager.h"
#include "workspace/snack_bar_overlay.h"
#include "workspace/toolbar_model.h"
#include "workspace_fixture.h"
#include "worker_pool_hold.h"
#include "loop_input.h"
#include "real_work_wait.h"
#include "redactions.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

using namespace quendral;
using namespace wstest;

namespace {

// Holds every wait of "Redact all PII" between its steps until the test lets go.
class HeldDelay final : public Delay {
public:
    // Ignores the duration: a wait ends when releaseAll() is called, however short or long it was
    // meant to be.
    void schedule(std::chrono::milliseconds, QObject *context, std::function<void()> fn) override
    {
        m_held.append({context, std::move(fn)});
    }
    void releaseAll()
    {
        // Empties the member before running anything. A callback that schedules again then appends
        // to a fresh list, not to the one being walked, and its wait lasts until the next
        // releaseAll().
        const auto held = std::exchange(m_held, {});
        for (const auto &[context, fn] : held)
            if (context)
                fn();
    }

private:
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_held;
};

// An engine whose review runs until the gate opens: busy with no progress text.
class HeldReviewBridge final : public CopilotBridge {
public:
    // The gate is shared with the test, which opens it to let the review finish.
    HeldReviewBridge(AiService *ai, std::shared_ptr<Latch> gate) : CopilotBridge(ai), m_gate(std::move(gate)) {}
    // The progress callback is left unnamed and never called, so the engine is busy with no text
    // for the chip to show.
    QCoro::Task<IntentResult> _executeReview(RedactionIntent, ProgressCallback) override
    {
        // A copy in the coroutine's frame, which holds the gate even if the bridge goes during the
        // wait.
        auto gate = m_gate;
        co_await gate->wait();
        co_return IntentResult{QStringLiteral("reviewed"), std::nullopt, {}};
    }

private:
    std::shared_ptr<Latch> m_gate;
};

// Writes the badge as an entry of its own right before Clear page, for example "badge:0/1". A
// badge in a model without that chip does not show up in the list.
QStringList chipLabels(const ToolbarModel &model)
{
    QStringList labels;
    for (const ToolbarChip &chip : model.chips) {
        if (chip.action == ToolbarAction::clearPage && model.badge)
            labels.append(QStringLiteral("badge:") + *model.badge);
        labels.append(chip.label);
    }
    return labels;
}

// A screen on the fake OCR and a real library; its own widgets as dialogs and snack bars.
struct ScreenRig {
    Rig rig; // for the folders, library and OCR
    // Declared after the rig, so destroyed first: it uses the rig's ports and library to the end.
    std::unique_ptr<DocumentPickerScreen> screen;
    // adjust: swaps single services before the screen is built.
    explicit ScreenRig(bool fakeDialogs = true, const std::function<void(WorkspaceServices &)> &adjust = {})
    {
        WorkspaceServices services = rig.screenServices();
        if (adjust)
            adjust(services);
        WorkspacePorts ports;
        // With false the ports stay unset and the screen brings up its own dialogs, which the
        // tests then reach through navigator().top().
        if (fakeDialogs) {
            ports.fileDialogs = &rig.ports;
            ports.prompter = &rig.ports;
        }
        screen = std::make_unique<DocumentPickerScreen>(services, *rig.library, ports);
        screen->resize(900, 700);
        screen->show();
    }
    WorkspaceController &c() { return screen->controller(); }
    void open(const QStringList &files)
    {
        rig.ports.pick = files;
        test::await(c()._pickDocument());
        // Gives the event loop a short turn after the pick. It does not promise that pages are on
        // screen, so callers still poll for their canvases or chips.
        QTest::qWait(5);
    }
};

// A page reading "Acme Corp invoice" above a social-security number.
OcrResult acmePage()
{
    // The company is redacted when asked for by name, while the search for all PII finds just the
    // number; the tests that count black-outs rely on that difference.
    OcrPageBuilder page;
    page.line(QStringLiteral("Acme Corp invoice"), 40);
    page.line(QStringLiteral("SSN 123-45-6789"), 80);
    OcrResult result;
    result.fullText = QStringLiteral("Acme Corp invoice\nSSN 123-45-6789");
    result.words = page.words;
    result.lines = page.lines;
    return result;
}

// Finds hidden chips as well, so a caller that needs the chip on screen checks isVisible() itself.
// Null when no chip has the label.
QToolButton *chipNamed(const DocumentPickerScreen &screen, const QString &label)
{
    for (QToolButton *b : screen.toolbar()->findChildren<QToolButton *>())
        if (b->text() == label)
            return b;
    return nullptr;
}

} // namespace

// Steps run in order after the optional scan. Labels are compared as a whole list, so a chip out
// of place fails just like a missing one.
void WorkspaceScreenTest::toolbarRows_data()
{
    QTest::addColumn<bool>("results");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("row");
    QTest::newRow("raw view") << false << QString() << QStringList{"Scan", "Draw", "Fit", "Export"};
    QTest::newRow("results view") << true << QString() << QStringList{"Draw", "Fit", "Export", "Redact"};
    QTest::newRow("drawing and fit") << true << QStringLiteral("draw,fit") << QStringList{"Done", "Full", "Export", "Redact"};
    QTest::newRow("undo and clear follow a drawing") << true << QStringLiteral("rect")
                                                    << QStringList{"Draw", "Fit", "Export", "Redact", "Undo", "Clear page"};
    // The removed box still counts in the total: none of one is black, hence 0/1, and Clear page
    // stays.
    QTest::newRow("removed drawn box still shows clear and badge") << true << QStringLiteral("rect,remove")
                                                                   << QStringList{"Draw", "Fit", "Export", "Redact", "Undo", "badge:0/1", "Clear page"};
}

void WorkspaceScreenTest::toolbarRows()
{
    QFETCH(bool, results);
    QFETCH(QString, steps);
    QFETCH(QStringList, row);
    Rig rig;
    rig.ports.pick = {writeBytes(rig.path(QStringLiteral("p.png")), 60'000)};
    test::await(rig.c()._pickDocument());
    if (results)
        test::await(rig.c()._runAiShield());
    // Taken after the scan, so the steps act on the state the results view uses.
    ManualRedactionCanvasState *canvas = rig.c().canvasAt(0);
    // Skipping empty parts lets the rows with an empty string run no step at all.
    for (const QString &step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("draw"))
            rig.c().toggleDrawingOnCurrentPage();
        else if (step == QLatin1String("fit"))
            rig.c().toggleFitToScreen();
        else if (step == QLatin1String("rect"))
            canvas->addDrawnRect({1, 1, 10, 10});
        else if (step == QLatin1String("remove"))
            canvas->removeDrawnRect(0);
    }
    QCOMPARE(chipLabels(ToolbarModel::build(rig.c(), results)), row);
}

// The last row sets both causes at once: saving takes precedence over the engine's progress text.
void WorkspaceScreenTest::exportChip_data()
{
    QTest::addColumn<QString>("command"); // what holds the engine busy: none, "redact all", "review"
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("loading");
    QTest::newRow("idle") << QString() << false << QStringLiteral("Export") << false;
    QTest::newRow("exporting") << QString() << true << QStringLiteral("Saving") << true;
    QTest::newRow("busy shows the engine's progress")
        << QStringLiteral("redact all") << false << QStringLiteral("Detecting PII \u2014 names") << true;
    QTest::newRow("busy without a progress text") << QStringLiteral("review") << false << QStringLiteral("Redacting…") << true;
    QTest::newRow("exporting while busy says Saving") << QStringLiteral("redact all") << true << QStringLiteral("Saving") << true;
}

void WorkspaceScreenTest::exportChip()
{
    QFETCH(QString, command);
    QFETCH(bool, exporting);
    QFETCH(QString, label);
    QFETCH(bool, loading);
    auto reviewGate = std::make_shared<Latch>();
    // The factory swaps in the engine whose review waits at the gate; "redact all" is held by the
    // delay below instead.
    Rig rig([reviewGate](AiService *ai) { return std::make_unique<HeldReviewBridge>(ai, reviewGate); });
    rig.ports.pick = {writeBytes(rig.path(QStringLiteral("p.png")), 60'000)};
    test::await(rig.c()._pickDocument());
    test::await(rig.c()._runAiShield());

    CopilotBridge &engine = rig.c().bridge();
    HeldDelay held;
    // The engine gets a plain pointer to a local object, so the delay is taken out again before
    // the function ends.
    engine.setDelay(&held);
    // Stays empty for the rows without a command, where nothing is started or awaited.
    std::optional<QCoro::Task<IntentResult>> running;
    if (command == QLatin1String("redact all"))
        running = engine.executeIntent(RedactionIntent(RedactionAction::redact, entity_type::piiAll, entity_type::piiAll));
    else if (command == QLatin1String("review"))
        running = engine.executeIntent(RedactionIntent(RedactionAction::review, QStringLiteral("Acme")));
    // A QCoro task starts running when it is called, so the engine is busy already, without a turn
    // of the event loop.
    QCOMPARE(engine.busy(), bool(running));
    // Sets the flag alone; no file is written here.
    rig.c().setExporting(exporting);

    ToolbarModel model = ToolbarModel::build(rig.c(), true);
    // Searched by action, because the label is what changes. The result is dereferenced at once,
    // so the model must contain an Export chip.
    ToolbarChip chip = *std::find_if(model.chips.begin(), model.chips.end(),
                                     [](const ToolbarChip &c) { return c.action == ToolbarAction::exportPdf; });
    QCOMPARE(chip.label, label);
    QCOMPARE(chip.loading, loading);
    // A loading chip must not be clickable, so the two flags are opposites in every row.
    QCOMPARE(chip.enabled, !loading);

    // The command runs to its end; then the chip is Export again.
    engine.setDelay(nullptr);
    // Comes after the delay is taken out, so the steps that follow the released ones do not end up
    // in the held list again.
    held.releaseAll();
    reviewGate->open();
    // Awaited after both holds are lifted; earlier it would wait for something this function has
    // yet to do.
    if (running)
        test::await(std::move(*running));
    rig.c().setExporting(false);
    model = ToolbarModel::build(rig.c(), true);
    chip = *std::find_if(model.chips.begin(), model.chips.end(),
                         [](const ToolbarChip &c) { return c.action == ToolbarAction::exportPdf; });
    QCOMPARE(chip.label, QStringLiteral("Export"));
    QVERIFY(chip.enabled);
}

void WorkspaceScreenTest::badgeAndLastExport()
{
    Rig rig;
    rig.ports.pick = {writeBytes(rig.path(QStringLiteral("p.png")), 60'000)};
    test::await(rig.c()._pickDocument());
    ManualRedactionCanvasState *canvas = rig.c().canvasAt(0);
    RedactionStore &store = rig.c().bridge().store();
    // place() returns how many boxes it added, here three.
    QCOMPARE(store.place(0, foundBoxes({{1, 1, 9, 9}, {11, 1, 19, 9}, {21, 1, 29, 9}},
                                       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})),
             3);
    // No badge while nothing has been removed: it tells how many of the found boxes are still
    // black.
    QVERIFY(!ToolbarModel::build(rig.c(), true).badge);
    // One of three taken away leaves 2/3.
    canvas->removeAiRect({1, 1, 9, 9});
    QCOMPARE(ToolbarModel::build(rig.c(), true).badge, std::optional<QString>(QStringLiteral("2/3")));
    // Found again, the removed box stays removed.
    QCOMPARE(store.place(0, foundBoxes({{1, 1, 9, 9}})), 0);
    QCOMPARE(ToolbarModel::build(rig.c(), true).badge, std::optional<QString>(QStringLiteral("2/3")));
    // The path mixes a backslash and a doubled slash; what remains is the file name after the last
    // separator.
    rig.c().setLastExportPath(QStringLiteral("/home/u\\docs//redacted_x.pdf"), {0});
    QCOMPARE(ToolbarModel::build(rig.c(), true).lastExportName, std::optional<QString>(QStringLiteral("redacted_x.pdf")));
}

void WorkspaceScreenTest::scanChipStartsScanAndDrawTogglesCurrentPage()
{
    ScreenRig s;
    // With no document open the dashboard shows; the toolbar is awaited after the pick.
    QVERIFY(s.screen->dashboard()->isVisible());
    s.open({writeNoisePng(s.rig.path(QStringLiteral("a.png"))), writeNoisePng(s.rig.path(QStringLiteral("b.png")))});
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->toolbar()->isVisible(), test::kRealWorkWait);
    QCOMPARE(s.screen->toolbar()->rowTexts(), (QStringList{"Scan", "Draw", "Fit", "Export"}));
    // Looks the chip up at each call, since labels change as the view and the mode do.
    const auto chip = [&](const QString &label) { return chipNamed(*s.screen, label); };
    chip(QStringLiteral("Scan"))->click();
    // The view alone is not enough: processing must have ended as well before the row is compared.
    QTRY_VERIFY_WITH_TIMEOUT(s.c().view() == WorkspaceView::results && !s.c().isProcessing(), test::kRealWorkWait);
    QTRY_COMPARE_WITH_TIMEOUT(s.screen->toolbar()->rowTexts(), (QStringList{"Draw", "Fit", "Export", "Redact"}), test::kRealWorkWait);
    // Compared right after the jump without polling, so the controller has to follow the pager
    // within the call.
    s.screen->pager()->jumpToPage(1);
    QCOMPARE(s.c().currentPage(), 1);
    chip(QStringLiteral("Draw"))->click();
    // Page 1 is in view, so it alone goes into drawing mode; page 0 stays as it was.
    QVERIFY(s.c().canvasAt(1)->isDrawing());
    QVERIFY(!s.c().canvasAt(0)->isDrawing());
    // The pager is locked during drawing, and the same chip, now called Done, must release it
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->pager()->isLocked(), test::kRealWorkWait);
    chip(QStringLiteral("Done"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!s.screen->pager()->isLocked(), test::kRealWorkWait);
}

void WorkspaceScreenTest::keysReachOnlyCurrentCanvas()
{
    ScreenRig s;
    s.open({writeNoisePng(s.rig.path(QStringLiteral("a.png"))), writeNoisePng(s.rig.path(QStringLiteral("b.png")))});
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(1), test::kRealWorkWait);
    // Both pages get a box, so an undo that went to the wrong page would show. The one on page 1
    // comes last and is therefore the latest step.
    s.c().canvasAt(0)->addDrawnRect({1, 1, 9, 9});
    s.c().canvasAt(1)->addDrawnRect({1, 1, 9, 9});
    s.screen->pager()->jumpToPage(1);
    QApplication::setActiveWindow(s.screen.get());
    // Follows from the jump alone: nothing is clicked and setFocus() is not called here.
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(1)->hasFocus(), test::kRealWorkWait);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.c().canvasAt(1)->drawn().size(), 0);
    QCOMPARE(s.c().canvasAt(0)->drawn().size(), 1);
    // A page out of sight refuses the focus altogether, so it cannot collect keys meant for the
    // one in view.
    QCOMPARE(s.screen->canvasWidget(0)->focusPolicy(), Qt::NoFocus);
}

// "scan" opens its document by the hand-over too and then presses Scan, so it covers the change to
// the results view.
void WorkspaceScreenTest::pageHasTheKeysWhenADocumentOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Browse Files") << QStringLiteral("browse");
    QTest::newRow("handed over") << QStringLiteral("handover");
    QTest::newRow("after the scan") << QStringLiteral("scan");
}

// No click on the page first: Ctrl+Z and the page keys reach it as soon as it shows.
void WorkspaceScreenTest::pageHasTheKeysWhenADocumentOpens()
{
    QFETCH(QString, how);
    // Real dialogs, because a file dialog that closes has to give the focus back, which a faked
    // pick would not exercise.
    ScreenRig s(false);
    QApplication::setActiveWindow(s.screen.get());
    QTRY_VERIFY(s.screen->isActiveWindow());
    const QString pdf = writePdf(s.rig.path(QStringLiteral("two.pdf")), 2);
    if (how == QLatin1String("browse")) {
        test::fromLoop([&] { QTest::mouseClick(s.screen->dashboard()->findChild<QPushButton *>(QStringLiteral("importButton")), Qt::LeftButton); });
        QTRY_VERIFY(qobject_cast<QFileDialog *>(s.screen->navigator().top()));
        auto *dialog = qobject_cast<QFileDialog *>(s.screen->navigator().top());
        QTRY_VERIFY(dialog->isVisible());
        // "fileNameEdit" is the object name of the line edit in Qt's own file dialog.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(pdf);
        test::fromLoop([name] { QTest::keyClick(name, Qt::Key_Return); });
    } else {
        // Setting this path is enough to start the intake; no dialog is involved.
        pendingFilePath().setValue(pdf);
    }
    // Waits for the second canvas too, since Page Down needs a page to go to at the end.
    QTRY_VERIFY_WITH_TIMEOUT(s.c().imagePaths().size() == 2 && !s.c().isProcessing() && s.screen->canvasWidget(1),
                             test::kRealWorkWait);
    if (how == QLatin1String("scan")) {
        QTest::mouseClick(chipNamed(*s.screen, QStringLiteral("Scan")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.c().view() == WorkspaceView::results && !s.c().isProcessing() && s.screen->canvasWidget(1),
                                 test::kRealWorkWait);
    }
    // Gives Ctrl+Z something to take back; on an empty page the key would change nothing, whether
    // it arrived or not.
    s.c().canvasAt(0)->addDrawnRect({10, 10, 90, 90});
    // On failure the message names the class of the widget that has the focus, or says that
    // nothing has it.
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == s.screen->canvasWidget(0),
                              qPrintable(QStringLiteral("the keys go to %1")
                                             .arg(QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                                                              : QStringLiteral("nothing"))),
                              test::kRealWorkWait);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(s.c().canvasAt(0)->drawn().isEmpty());
    // The page key is sent to the canvas as well and must still turn the page from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QTRY_COMPARE(s.c().currentPage(), 1);
}

// "Redact all PII" clicked leaves Escape working, and the closed assistant hands the keys back
// to the page: no click on it first.
void WorkspaceScreenTest::pageGetsTheKeysBackFromTheAssistant()
{
    ScreenRig s;
    QApplication::setActiveWindow(s.screen.get());
    QTRY_VERIFY(s.screen->isActiveWindow());
    s.open({writeNoisePng(s.rig.path(QStringLiteral("a.png"))), writeNoisePng(s.rig.path(QStringLiteral("b.png")))});
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(1) && chipNamed(*s.screen, QStringLiteral("Scan")), test::kRealWorkWait);
    QTest::mouseClick(chipNamed(*s.screen, QStringLiteral("Scan")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.c().view() == WorkspaceView::results && !s.c().isProcessing() && s.screen->canvasWidget(1)
                                 && chipNamed(*s.screen, QStringLiteral("Redact")),
                             test::kRealWorkWait);
    // The starting point: the page has the keys before the assistant opens.
    QTRY_COMPARE(QApplication::focusWidget(), s.screen->canvasWidget(0));
    // Keys go where Qt sends them: the focused widget, else the window.
    const auto press = [&](Qt::Key key) {
        // Looked up at each press, because opening and closing the assistant moves the focus.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : s.screen.get(), key);
    };

    QTest::mouseClick(chipNamed(*s.screen, QStringLiteral("Redact")), Qt::LeftButton);
    // Turns null when the assistant is deleted, which is how its closing is noticed below.
    QPointer<CopilotChat> chat = s.screen->copilotChat();
    QTRY_VERIFY(chat && chat->isVisible());
    QTest::mouseClick(chat->redactAllButton(), Qt::LeftButton);
    // Two messages are the command and its reply. Checking isSending() alone could pass before the
    // sending has begun.
    QTRY_VERIFY_WITH_TIMEOUT(!chat->controller().isSending() && chat->controller().messages().size() == 2,
                             test::kRealWorkWait);
    press(Qt::Key_Escape);
    QTRY_VERIFY2(!chat, "Escape after \"Redact all PII\" left the assistant open");
    // No click in between: this key reaches the page only if the focus went back there.
    press(Qt::Key_PageDown);
    QTRY_COMPARE(s.c().currentPage(), 1);
}

// A press and an immediate drag, as a mouse does it, draws: nothing holds the press back.
void WorkspaceScreenTest::quickMouseDragDrawsAndWheelTurnsPages()
{
    ScreenRig s;
    s.open({writeNoisePng(s.rig.path(QStringLiteral("a.png"))), writeNoisePng(s.rig.path(QStringLiteral("b.png")))});
    // Waits for the picture itself, because the canvas rectangle is used for positions below.
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(0) && s.screen->canvasWidget(0)->isImageLoaded(), test::kRealWorkWait);
    ManualRedactionCanvas *canvas = s.screen->canvasWidget(0);

    // Not drawing, a wheel notch turns the page. The canvas lets wheels pass, so the pager's
    // viewport is where one arrives (a sent event is not passed on to parents as a real one is).
    QWidget *viewport = s.screen->pager()->viewport();
    // An angle delta of -120 is one notch of a common wheel, turned towards the user.
    QWheelEvent onCanvas(QPointF(canvas->rect().center()), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &onCanvas);
    // Left unaccepted, a real event would travel on to the parents, which is what lets the pager
    // see it.
    QVERIFY(!onCanvas.isAccepted());
    // The same spot expressed in the viewport's coordinates, by way of global ones.
    const QPointF at = viewport->mapFromGlobal(canvas->mapToGlobal(QPointF(canvas->rect().center())));
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    QTRY_COMPARE(s.c().currentPage(), 1);
    // Back to the first page, so the drag below has a known page to draw on and a known scroll
    // position to keep.
    s.screen->pager()->jumpToPage(0);
    QCOMPARE(s.c().currentPage(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(s.screen->toolbar()->isVisible(), test::kRealWorkWait);
    chipNamed(*s.screen, QStringLiteral("Draw"))->click();
    QVERIFY(s.c().canvasAt(0)->isDrawing());
    // From 60 left and 40 above the centre to 60 right and 40 below it: a box of 120 × 80.
    const QPoint from = canvas->rect().center() - QPoint(60, 40);
    const QPoint to = from + QPoint(120, 80);
    // Press, two moves and release follow each other without a wait, so a press held back to tell
    // a click from a swipe would lose the drag.
    test::fromLoop([&] {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + QPoint(30, 20));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    });
    QTRY_COMPARE(s.c().canvasAt(0)->drawn().size(), 1);
    // The drag must not have been taken for a swipe: neither the page nor the pager's scroll
    // position has moved.
    QCOMPARE(s.c().currentPage(), 0);
    QCOMPARE(s.screen->pager()->horizontalScrollBar()->value(), 0);
}

// Browse Files on the real file dialog: the picked PDF's pages are shown and intake ends.
void WorkspaceScreenTest::browseFilesOpensThePickedPdf()
{
    ScreenRig s(false);
    const QString pdf = writePdf(s.rig.path(QStringLiteral("three.pdf")), 3);
    // Kept as a running task, because it waits for the dialog. The dialog is on the navigator by
    // the time the call returns, so the next line looks for it without polling.
    QCoro::Task<> picking = s.c()._pickDocument();
    QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(s.screen->navigator().top());
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // A native dialog has no such child, and the test could not type a path into it.
    QVERIFY2(name, "not Qt's own file dialog");
    name->setText(pdf);
    test::fromLoop([&] { QTest::keyClick(name, Qt::Key_Return); });
    QTRY_VERIFY_WITH_TIMEOUT(s.c().imagePaths().size() == 3 && !s.c().isProcessing(), test::kRealWorkWait);
    // The QPointer is null, so the dialog has been deleted and not just hidden.
    QVERIFY(!dialog);
    // A third canvas shows that the pages reached the pager and not just the controller's list.
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(2), test::kRealWorkWait);
}

void WorkspaceScreenTest::ocrWarningIgnoresEscape()
{
    ScreenRig s(false);
    s.rig.ports.pick = {};
    // Real dialogs: pick through the controller's own intake with a hand-over.
    const QString page = writeBytes(s.rig.path(QStringLiteral("p.png")), 60'000);
    pendingFilePath().setValue(page);
    QTRY_VERIFY_WITH_TIMEOUT(s.c().imagePaths().size() == 1 && !s.c().isProcessing(), test::kRealWorkWait);
    // Failures are keyed by the page's image path, which exists only after the intake, and the
    // entry has to be there before the scan reads that page.
    s.rig.ocr.failures[s.c().imagePaths()[0]] = QStringLiteral("OCR_ENGINE_UNAVAILABLE");
    // Held and not awaited here: the scan stops at the warning until somebody answers it.
    auto scan = s.c()._runAiShield();
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->navigator().top(), test::kRealWorkWait);
    auto *dialog = qobject_cast<QDialog *>(s.screen->navigator().top());
    QVERIFY(dialog);
    // A plain QDialog is rejected by Escape, so the warning has to refuse the key itself.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Gives a wrongly accepted Escape time to take effect before the dialog is checked.
    QTest::qWait(20);
    QVERIFY(dialog->isVisible());
    QVERIFY(!s.c().ocrFailureAcknowledged());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("body"))->text(), s.c()._ocrFailureBody());
    dialog->findChild<QPushButton *>()->click();
    // Awaited after the click; before it, the scan would still be waiting for the answer.
    test::await(std::move(scan));
    QVERIFY(s.c().ocrFailureAcknowledged());
}

// The window repaints while "Redact all PII" runs; its reply counts what the run found, not
// the bars an earlier command left on the page.
// The screen goes, or its document is closed with ✕, while the scan's library entry is still
// being written: the library finishes the entry from the files it was given (an image's page
// copies too, which go only once it is made), and its answer reaches nothing of the workspace
// that is gone.
void WorkspaceScreenTest::closingDuringTheLibrarySave_data()
{
    // screenGoes chooses how the document leaves: true destroys the whole screen, false presses
    // the close button and keeps the screen alive.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("screenGoes");
    QTest::newRow("PDF, screen goes") << QStringLiteral("kept.pdf") << true;
    QTest::newRow("PNG, screen goes") << QStringLiteral("kept.png") << true;
    QTest::newRow("PNG, closed with ✕") << QStringLiteral("kept.png") << false;
}

void WorkspaceScreenTest::closingDuringTheLibrarySave()
{
    QFETCH(QString, file);
    QFETCH(bool, screenGoes);
    ScreenRig s;
    // Taken from the rig, which outlives the screen, so it stays valid after the screen has been
    // destroyed.
    LibraryService &library = *s.rig.library;
    const QString path = s.rig.path(file);
    s.open({file.endsWith(QLatin1String(".pdf")) ? writePdf(path, 1) : writeNoisePng(path, 600, 400)});
    QTRY_VERIFY_WITH_TIMEOUT(chipNamed(*s.screen, QStringLiteral("Scan")) &&
                                 chipNamed(*s.screen, QStringLiteral("Scan"))->isVisible(),
                             test::kRealWorkWait);
    // Noted now, because the controller can no longer be asked once the screen is gone.
    const QStringList copies = s.c().tempFiles();
    // Taken once the page has come in, but before Scan is pressed, so the library's copy finds no
    // free thread.
    PoolHold pool;
    chipNamed(*s.screen, QStringLiteral("Scan"))->click();
    // The scan is over and its entry begun; the library's copy waits for a thread.
    QTRY_VERIFY_WITH_TIMEOUT(s.c().hasScanned(), test::kRealWorkWait);
    // Scanned, still processing and nothing in the library yet: this is the very moment the test
    // needs. If the copy had already finished, closing now would prove nothing.
    QVERIFY(s.c().isProcessing());
    QVERIFY(library.documents().isEmpty());

    if (screenGoes) {
        // The controller goes with the screen, so s.c() must not be called on this path from here
        // on.
        s.screen.reset();
    } else {
        QToolButton *close = nullptr;
        // The button is recognised by its tooltip.
        for (QToolButton *button : s.screen->findChildren<QToolButton *>())
            if (button->toolTip() == QStringLiteral("Close"))
                close = button;
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!s.c().documentPath());
    }
    // Released after the closing, so the copy runs when the document has already left the
    // workspace.
    pool.release();
    QTRY_COMPARE_WITH_TIMEOUT(library.documents().size(), 1, test::kRealWorkWait);
    // Operations run in turn: this one ends after the entry's, and so after its answer.
    const QString id = library.documents().first()->id;
    test::await(library.rename(id, QStringLiteral("renamed")));
    QCOMPARE(library.documents().first()->title, QStringLiteral("renamed"));
    // The entry has its original file although the document was closed before the copy began.
    QVERIFY(library.hasOriginal(*library.documents().first()));
    // A late answer must not make the entry the active document, as nothing is open any more.
    QVERIFY(!library.activeDocumentId());
    if (!screenGoes)
        QVERIFY2(s.rig.ports.snacks.filter(QStringLiteral("Library")).isEmpty(), qPrintable(s.rig.ports.snacks.join(u'|')));
    // Nothing of the document is left behind in the temporary folder.
    for (const QString &copy : copies)
        QTRY_VERIFY2(!QFile::exists(copy), qPrintable(copy));
}

void WorkspaceScreenTest::redactAllCountsOnlyItsOwnFinds()
{
    ScreenRig s(true, [](WorkspaceServices &services) {
        // Fixed words for a picture of noise, so the counts expected below do not depend on
        // recognition.
        services.extractText = [](QString) -> QCoro::Task<OcrResult> { co_return acmePage(); };
    });
    DocumentPickerScreen &screen = *s.screen;
    s.open({writeNoisePng(s.rig.path(QStringLiteral("a.png")), 600, 400)});
    test::await(s.c()._runAiShield());
    QTRY_VERIFY_WITH_TIMEOUT(screen.canvasWidget(0) && screen.canvasWidget(0)->isImageLoaded(), test::kRealWorkWait);

    CopilotBridge &engine = s.c().bridge();
    // An earlier command by name leaves bars on the page, which the later run must not count as
    // its own.
    const IntentResult acme = test::await(engine.executeIntent(
        RedactionIntent(RedactionAction::redact, QStringLiteral("Acme Corp"), std::nullopt, false, std::nullopt)));
    // "Acme Corp" is two words and gives two items, one bar each.
    QVERIFY2(acme.message.startsWith(QStringLiteral("Redacted 2 items")), qPrintable(acme.message));

    QTest::mouseClick(chipNamed(screen, QStringLiteral("Redact")), Qt::LeftButton);
    QPointer<CopilotChat> sheet = screen.copilotChat();
    QVERIFY(sheet);
    QTest::mouseClick(sheet->redactAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->controller().isSending(), test::kRealWorkWait);
    // The last bubble is the engine's reply.
    const QString reply = sheet->bubbles().last()->textLabel()->text();
    // Just the number is counted, although three bars are on the page by now: two from the name
    // and one from this run.
    QVERIFY2(reply.startsWith(QStringLiteral("Redacted 1 item across 1 category:\n• SSN: 1")), qPrintable(reply));
    // The company's bars stay black all the same.
    QCOMPARE(engine.store().blackouts(0).size(), 3);
    delete sheet;
}

namespace {

// What every page of the document burns in, page by page.
QStringList blackPerPage(const RedactionStore &store, int pages)
{
    // One string per page, such as "1,1,9,9 11,1,19,9", and an empty one for a page without bars.
    // Comparing two lists therefore compares every rectangle, its page and its order.
    QStringList out;
    for (int page = 0; page < pages; ++page) {
        QStringList rects;
        for (const Redaction &r : store.blackouts(page))
            rects.append(QStringLiteral("%1,%2,%3,%4").arg(r.rect.left).arg(r.rect.top).arg(r.rect.right).arg(r.rect.bottom));
        out.append(rects.join(QLatin1Char(' ')));
    }
    return out;
}

int blackCount(const RedactionStore &store, int pages)
{
    int n = 0;
    for (int page = 0; page < pages; ++page)
        n += int(store.blackouts(page).size());
    return n;
}

} // namespace

// "Redact all PII" from the chat, a removal from a box's menu on page 2 and a box drawn on page 3;
// then from page 1 Ctrl+Z takes back the document's latest step each time and Ctrl+Shift+Z does
// the last one again, each exact on every page and told when it changed a page out of sight.
void WorkspaceScreenTest::undoAndRedoFollowTheDocumentAcrossPages()
{
    constexpr int pages = 3;
    ScreenRig s(true, [](WorkspaceServices &services) {
        services.extractText = [](QString) -> QCoro::Task<OcrResult> { co_return acmePage(); };
    });
    DocumentPickerScreen &screen = *s.screen;
    QStringList files;
    for (int page = 0; page < pages; ++page)
        files.append(writeNoisePng(s.rig.path(QStringLiteral("p%1.png").arg(page)), 600, 400));
    s.open(files);
    test::await(s.c()._runAiShield());
    // The pager decodes the pages near the one shown.
    const auto showPage = [&](int page) {
        // A QTRY macro failing in here leaves the lambda but not the test; the failure is still
        // recorded.
        screen.pager()->jumpToPage(page);
        QTRY_COMPARE(s.c().currentPage(), page);
        QTRY_VERIFY_WITH_TIMEOUT(screen.canvasWidget(page) && screen.canvasWidget(page)->isImageLoaded(), test::kRealWorkWait);
    };
    showPage(0);
    const RedactionStore &store = s.c().bridge().store();
    // A history to compare with: index 0 is before any command, 1 after "Redact all PII", 2 after
    // the removal and 3 after the drawn box.
    QList<QStringList> states{blackPerPage(store, pages)};

    QTest::mouseClick(chipNamed(screen, QStringLiteral("Redact")), Qt::LeftButton);
    QPointer<CopilotChat> sheet = screen.copilotChat();
    QVERIFY(sheet);
    QTest::mouseClick(sheet->redactAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->controller().isSending(), test::kRealWorkWait);
    // Closes the assistant, so the clicks and keys that follow meet the pages.
    delete sheet;
    const int found = blackCount(store, pages);
    // At least one bar per page, or the message expected below could not name pages 1, 2 and 3.
    QVERIFY2(found >= pages, qPrintable(blackPerPage(store, pages).join(QLatin1Char('|'))));
    states.append(blackPerPage(store, pages));

    // Page 2: the SSN's menu takes its bar away.
    showPage(1);
    ManualRedactionCanvas *second = screen.canvasWidget(1);
    // A copy, since the store it comes from changes when the bar is taken away.
    const Redaction ssn = store.blackouts(1).last();
    // The bar's rectangle is in the page's coordinates; the mapping turns it into the canvas point
    // to click.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->mapping().toCanvasRect(ssn.rect).center().toPoint());
    QTRY_VERIFY(second->openPopover() && second->openPopover()->isVisible());
    // The first entry of the menu is the one that removes the bar.
    second->openPopover()->actions().first()->trigger();
    QCOMPARE(blackCount(store, pages), found - 1);
    states.append(blackPerPage(store, pages));

    // Page 3: a box drawn by mouse.
    showPage(2);
    ManualRedactionCanvas *third = screen.canvasWidget(2);
    chipNamed(screen, QStringLiteral("Draw"))->click();
    // The drag ends 80 to the right and 40 below this point, so the box lies around the middle of
    // the page.
    const QPoint from = third->rect().center() - QPoint(40, 20);
    test::fromLoop([&] {
        QTest::mousePress(third, Qt::LeftButton, {}, from);
        QTest::mouseMove(third, from + QPoint(30, 20));
        QTest::mouseMove(third, from + QPoint(80, 40));
        QTest::mouseRelease(third, Qt::LeftButton, {}, from + QPoint(80, 40));
    });
    QTRY_COMPARE(s.c().canvasAt(2)->drawn().size(), 1);
    // Drawing locks the pager, so the mode is left before the test goes back to page 1.
    QTRY_VERIFY(chipNamed(screen, QStringLiteral("Done")));
    chipNamed(screen, QStringLiteral("Done"))->click();
    states.append(blackPerPage(store, pages));

    showPage(0);
    ManualRedactionCanvas *first = screen.canvasWidget(0);
    // The pages are numbered from 1 in messages and from 0 in code: page 3 here is canvasAt(2).
    const QString command = QStringLiteral("\"Redact all PII\": %1 black-outs on pages 1, 2 and 3").arg(found);
    const QStringList undone{QStringLiteral("Undid a drawn box: 1 black-out on page 3"),
                             QStringLiteral("Undid a removal: 1 black-out on page 2"), QStringLiteral("Undid ") + command};
    // Undo walks back through the history: with four states the expected index is 2, then 1, then
    // 0.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(first, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(blackPerPage(store, pages), states.at(states.size() - 2 - i));
        // All three steps changed some page other than the one in view, so each has to be
        // announced.
        QCOMPARE(screen.snackBars()->currentText(), undone.at(i));
    }
    // Asked of page 1's canvas, yet it answers for the document: no step is left to undo on any
    // page.
    QVERIFY(!s.c().canvasAt(0)->canUndo());
    const QStringList redone{QStringLiteral("Redid ") + command, QStringLiteral("Redid a removal: 1 black-out on page 2"),
                             QStringLiteral("Redid a drawn box: 1 black-out on page 3")};
    // Redo walks forward, expecting index 1, 2 and 3, with the messages in the opposite order to
    // undo.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(first, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(blackPerPage(store, pages), states.at(i + 1));
        QCOMPARE(screen.snackBars()->currentText(), redone.at(i));
    }
    QVERIFY(!s.c().canvasAt(0)->canRedo());

    // The toolbar's Undo on page 1 takes back the box drawn on page 3, and says so.
    QTRY_VERIFY(chipNamed(screen, QStringLiteral("Undo")));
    // The button must do the same as the key: back to index 2, the state before the box was drawn,
    // with the same words.
    QTest::mouseClick(chipNamed(screen, QStringLiteral("Undo")), Qt::LeftButton);
    QCOMPARE(blackPerPage(store, pages), states.at(2));
    QCOMPARE(screen.snackBars()->currentText(), undone.first());
}

void WorkspaceScreenTest::screenshots()
{
    // When the variable is unset no picture is written, but the steps still run and their waits
    // are still checked.
    const QString folder = qEnvironmentVariable("QUENDRAL_SCREENSHOT_DIR");
    ScreenRig s;
    const auto save = [&](const QString &name) {
        // Leaves the screen a moment to paint before it is grabbed.
        QTest::qWait(50);
        if (!folder.isEmpty())
            QVERIFY(s.screen->grab().save(folder + QLatin1Char('/') + name));
    };
    save(QStringLiteral("workspace_empty.png"));
    s.open({writePdf(s.rig.path(QStringLiteral("letter.pdf")), 2)});
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(0) && s.screen->canvasWidget(0)->isImageLoaded(), test::kRealWorkWait);
    save(QStringLiteral("workspace_raw.png"));
    test::await(s.c()._runAiShield());
    // Polled again after the scan, so the results view's canvas is loaded before it is drawn on
    // and grabbed.
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(0) && s.screen->canvasWidget(0)->isImageLoaded(), test::kRealWorkWait);
    // One found bar and one drawn box, so the picture of the results shows both kinds.
    s.c().bridge().store().place(0, foundBoxes({{300, 520, 1100, 720}}, {QStringLiteral("Page 1")}));
    s.c().canvasAt(0)->addDrawnRect({300, 900, 1500, 1000});
    save(QStringLiteral("workspace_results.png"));
}
