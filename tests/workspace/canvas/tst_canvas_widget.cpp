/*
 * Drives the manual redaction canvas with synthetic mouse, touch and key events, and checks its
 * coordinate mapping, popover, count badge and painted overlay. Tests that need a laid-out page
 * build a CanvasRig, which writes a page image, fills a store, makes the state and the widget on
 * top of it, and waits for the image to load before it measures the badge band. Changes then enter
 * through widget events or straight through the state or store, and results are read back from the
 * state, the store, menu texts or pixels. Tests with a _data partner run once per row.
 */
#include "tst_canvas_widget.h"

#include "detection/redaction_toggles.h"
#include "redactions.h"
#include "workspace/canvas/canvas_mapping.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/canvas/redaction_overlay_painter.h"
#include "workspace/workspace_ports.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace quendral;

namespace {

// Stands in for the real host: texts are kept in order and clears are counted, while the duration
// and the flag are ignored, so nothing is shown on screen.
struct RecordingSnackBars : SnackBarHost {
    QStringList shown;
    int clears = 0;
    void showSnackBar(const QString &text, std::chrono::milliseconds, bool) override { shown.append(text); }
    void clearSnackBars() override { ++clears; }
};

// A 200 x 100 white page image in a canvas laid out 200 wide (scale 1, no side margins), the
// page under the canvas's badge band: page point p is canvas point at(p).
struct CanvasRig {
    // Declared first so that it is destroyed last; the folder with the page image outlives the
    // canvas that loads it.
    QTemporaryDir dir;
    QString image;
    // The canvas is given a bare pointer to this state, so it must be declared before the canvas:
    // members die in reverse order and the canvas goes first.
    std::unique_ptr<ManualRedactionCanvasState> state;
    std::unique_ptr<ManualRedactionCanvas> canvas;
    RecordingSnackBars snacks;
    // The document's store, which the canvas shows.
    std::shared_ptr<RedactionStore> store = std::make_shared<RedactionStore>();

    // `found` is on the page before the canvas is made.
    explicit CanvasRig(const QList<Redaction> &found = {}, QSize imageSize = {200, 100}, QSize box = {200, 100})
    {
        image = dir.filePath(QStringLiteral("page.png"));
        QImage page(imageSize, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.save(image);
        store->place(0, found);
        state = std::make_unique<ManualRedactionCanvasState>(store, 0);
        canvas = std::make_unique<ManualRedactionCanvas>(state.get(), image);
        canvas->setSnackBarHost(&snacks);
        canvas->resize(box);
        // The image need not be loaded when the canvas constructor returns, so this runs the event
        // loop until it is. On a timeout the macro leaves the constructor, and band stays 0.
        QTRY_VERIFY(canvas->isImageLoaded());
        // What the canvas asks for beyond the scaled page is the band. If it wanted 140 for a
        // width of 200, a 200 x 100 page would take 100 and leave a band of 40.
        band = canvas->heightForWidth(box.width()) - box.width() * imageSize.height() / imageSize.width();
        // Only with the band added does the page get its full height, which keeps the scale at 1
        // for the default sizes.
        canvas->resize(box.width(), box.height() + band);
    }
    int band = 0;
    // Events sent to the widget need canvas points; page points passed without this shift would
    // land too high by the band.
    QPoint at(QPoint page) const { return page + QPoint(0, band); }

    // Runs the overlay painter on a plain white image instead of grabbing the widget, so neither
    // page image nor badge gets into the pixels. The band is cut off at the end, so pixel (x, y)
    // of the result is page point (x, y).
    QImage paint()
    {
        QImage out(canvas->size(), QImage::Format_ARGB32);
        out.fill(Qt::white);
        QPainter painter(&out);
        paintRedactionOverlay(painter, *state, canvas->mapping(), canvas->currentRect());
        return out.copy(0, band, out.width(), out.height() - band);
    }

    // Sends a whole drag in page points, with a stop halfway so that the canvas sees movement
    // before the end point: from (20, 20) to (60, 50) it passes (40, 35).
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(canvas.get(), Qt::LeftButton, {}, at(from));
        QTest::mouseMove(canvas.get(), at((from + to) / 2));
        QTest::mouseMove(canvas.get(), at(to));
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, at(to));
    }
};

} // namespace

void CanvasWidgetTest::mapping_data()
{
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRectF>("canvasRect");
    QTest::addColumn<QRectF>("imageRect"); // empty: rejected
    // The 200 x 200 image fits at scale 0.5 as a 100 x 100 square with 100 free on each side, so
    // canvas x 125 is 25 into the image, and 25 / 0.5 = 50.
    QTest::newRow("side letterbox") << QSizeF(300, 100) << QSize(200, 200) << QRectF(125, 0, 50, 50) << QRectF(50, 0, 100, 100);
    QTest::newRow("top letterbox") << QSizeF(100, 300) << QSize(200, 200) << QRectF(0, 100, 50, 50) << QRectF(0, 0, 100, 100);
    // The drag reaches x 350 and y 250, but the image ends at 200 and 100, which leaves 50 by 50.
    QTest::newRow("drag past the edge is cut") << QSizeF(200, 100) << QSize(200, 100) << QRectF(150, 50, 200, 200) << QRectF(150, 50, 50, 50);
    QTest::newRow("wholly in the margin is rejected") << QSizeF(300, 100) << QSize(200, 200) << QRectF(0, 0, 40, 80) << QRectF();
    // One short side is enough to reject a box, however long the other; the next row has the
    // smallest size that is kept here, 4 on both sides.
    QTest::newRow("3 by 100 rejected") << QSizeF(200, 100) << QSize(200, 100) << QRectF(10, 0, 3, 100) << QRectF();
    QTest::newRow("4 by 4 kept") << QSizeF(200, 100) << QSize(200, 100) << QRectF(10, 10, 4, 4) << QRectF(10, 10, 4, 4);
}

void CanvasWidgetTest::mapping()
{
    QFETCH(QSizeF, box);
    QFETCH(QSize, image);
    QFETCH(QRectF, canvasRect);
    QFETCH(QRectF, imageRect);
    const CanvasMapping map(box, image);
    const std::optional<PageRect> mapped = map.toImageRect(canvasRect);
    // A default QRectF marks the rows that must be rejected. They end here, so the checks below
    // run for accepted rows only.
    if (imageRect.isNull()) {
        QVERIFY(!mapped);
        return;
    }
    QVERIFY(mapped);
    QCOMPARE(mapped->toQRectF(), imageRect);
    // And back onto the canvas, inside the laid-out image.
    QVERIFY(map.imageArea().contains(map.toCanvasRect(*mapped)));
    // A box with no width gives no usable scale, so the mapping must answer with no point at all.
    QVERIFY(!CanvasMapping(QSizeF(0, 10), image).toImagePoint({1, 1}));
}

void CanvasWidgetTest::drawing_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRectF>("drawn"); // null: none
    QTest::newRow("forward drag") << QPoint(20, 20) << QPoint(60, 50) << QRectF(20, 20, 40, 30);
    QTest::newRow("reversed drag gives the same box") << QPoint(60, 50) << QPoint(20, 20) << QRectF(20, 20, 40, 30);
    // Only 2 wide, although 60 high.
    QTest::newRow("too thin is rejected") << QPoint(20, 20) << QPoint(22, 80) << QRectF();
}

void CanvasWidgetTest::drawing()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRectF, drawn);
    CanvasRig rig;
    rig.state->toggleDrawing();
    rig.drag(from, to);
    QCOMPARE(rig.state->drawn().size(), drawn.isNull() ? 0 : 1);
    // The rectangle in progress must be gone after the release, whether the drag was kept or
    // rejected; otherwise the overlay would go on painting it.
    QVERIFY(!rig.canvas->currentRect());
    if (!drawn.isNull()) {
        QCOMPARE(rig.state->drawn().first().rect.toQRectF(), drawn);
        QVERIFY(rig.state->canUndo());
    }
}

void CanvasWidgetTest::secondTouchCancelsDrawing()
{
    CanvasRig rig;
    rig.state->toggleDrawing();
    rig.canvas->show();
    // createTouchDevice hands the device over to the caller, so the pointer owns it until the test
    // ends.
    const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
    QPointingDevice *device = owned.get();
    QTest::mousePress(rig.canvas.get(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(rig.canvas.get(), {40, 40});
    // The second finger lands while the mouse drag is still going on. The touch sequence is sent
    // when the temporary dies at the end of the statement, so it arrives before the next mouse
    // move.
    QTest::touchEvent(rig.canvas.get(), device).press(0, {40, 40}).press(1, {80, 80});
    QTest::mouseMove(rig.canvas.get(), {70, 70});
    // Without the cancel, this release would finish a drag from (20, 20) to (70, 70), large enough
    // to be kept as a box.
    QTest::mouseRelease(rig.canvas.get(), Qt::LeftButton, {}, {70, 70});
    QTest::touchEvent(rig.canvas.get(), device).release(0, {40, 40}).release(1, {80, 80});
    QVERIFY(rig.state->drawn().isEmpty());
}

void CanvasWidgetTest::tap_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("entry"); // empty: no hit
    // The point lies in the detected box and also in the drawn box from (10, 10) to (50, 50) that
    // tap() adds; the detected one wins.
    QTest::newRow("overlap opens the detected one") << QPointF(25, 25) << QStringLiteral("Remove \"Jane Doe\"");
    // Right and bottom edges do not belong to a box: x 40 is just past the detected box (20 to
    // 40), so the drawn box around it answers.
    QTest::newRow("right edge is outside") << QPointF(40, 25) << QStringLiteral("Remove drawn box");
    QTest::newRow("bottom edge is outside") << QPointF(25, 30) << QStringLiteral("Remove drawn box");
    QTest::newRow("label-less detected is item") << QPointF(105, 25) << QStringLiteral("Remove item");
    // The box spans (150, 20) to (170, 40) and is turned by 45 degrees about (160, 30). This point
    // is about 12.7 from the centre along a diagonal, beyond the turned side at 10, yet inside the
    // unrotated area, which is what counts.
    QTest::newRow("unrotated area of a turned box hits") << QPointF(151, 21) << QStringLiteral("Remove \"Turned\"");
    QTest::newRow("turned shape outside the unrotated area misses") << QPointF(160, 45) << QString();
    QTest::newRow("nothing there") << QPointF(5, 90) << QString();
}

void CanvasWidgetTest::tap()
{
    QFETCH(QPointF, point);
    QFETCH(QString, entry);
    CanvasRig rig(foundBoxes({{20, 20, 40, 30}, {100, 20, 110, 30}, {150, 20, 170, 40}},
                             {QStringLiteral("Jane Doe"), QString(), QStringLiteral("Turned")}, {}, {0, 0, M_PI / 4}));
    rig.state->addDrawnRect({10, 10, 50, 50});
    // Asks for the popover directly, without a click, so no menu has to open; a miss gives no
    // popover and compares as an empty string.
    const auto popover = rig.canvas->popoverAt(point + QPointF(0, rig.band));
    QCOMPARE(popover ? popover->entryText() : QString(), entry);
}

void CanvasWidgetTest::popoverEntryRemovesAndRestores()
{
    CanvasRig rig(foundBoxes({{20, 20, 40, 30}, {60, 20, 80, 30}}, {QStringLiteral("A & B"), QStringLiteral("Margaret")}));
    // Clicks a page point and returns the first action of the menu that opens, or null when there
    // is no menu.
    const auto entryAt = [&rig](QPoint point) {
        QTest::mouseClick(rig.canvas.get(), Qt::LeftButton, {}, rig.at(point));
        QMenu *menu = rig.canvas->openPopover();
        return menu ? menu->actions().first() : nullptr;
    };
    const auto ctrlZ = [&rig](Qt::KeyboardModifiers more = {}) {
        QTest::keyClick(rig.canvas.get(), Qt::Key_Z, Qt::ControlModifier | more);
    };
    rig.canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.canvas.get()));

    // A box Clear page switched off shows no black: its entry blacks it out again.
    rig.state->clearPage();
    QAction *entry = entryAt({25, 25});
    QVERIFY(entry);
    // A single & in a menu text marks a shortcut letter, so the label's own & has to be doubled
    // here. The snack bar text below keeps it single.
    QCOMPARE(entry->text(), QStringLiteral("Restore \"A && B\""));
    entry->trigger();
    QCOMPARE(rig.snacks.shown, QStringList{QStringLiteral("Restored \"A & B\"")});
    QCOMPARE(rig.snacks.clears, 1);
    QCOMPARE(rig.state->blackouts().size(), 1);
    QCOMPARE(rig.state->blackouts().first().text, QStringLiteral("A & B"));
    // Triggering the action from code does not make a click on the menu, so the popover is closed
    // by hand before further input goes to the canvas.
    rig.canvas->openPopover()->close();
    // The restoration, then Clear page, taken back and done again by the keys.
    ctrlZ();
    // The first undo takes back only the restored box, leaving the cleared page with no
    // black-outs; the second takes back the clearing and gives both boxes again.
    QVERIFY(rig.state->blackouts().isEmpty());
    ctrlZ();
    QCOMPARE(rig.state->blackouts().size(), 2);
    ctrlZ(Qt::ShiftModifier);
    QVERIFY(rig.state->blackouts().isEmpty());
    ctrlZ();

    // A box a reveal switched off offers the same.
    QSet<QString> changed;
    // Switches the box off in the store, past the canvas, so the popover has to read the current
    // state of the store when it opens.
    toggleRedactionsByText(*rig.store, 0, QStringLiteral("Margaret"), false, changed);
    entry = entryAt({65, 25});
    QCOMPARE(entry->text(), QStringLiteral("Restore \"Margaret\""));
    entry->trigger();
    QCOMPARE(rig.state->blackouts().size(), 2);
    rig.canvas->openPopover()->close();

    // One showing black is taken away, and given back.
    entry = entryAt({65, 25});
    QCOMPARE(entry->text(), QStringLiteral("Remove \"Margaret\""));
    entry->trigger();
    // Removal is more than switching off: the store remembers it for this page and rectangle until
    // the Restore entry lifts it.
    QVERIFY(rig.store->isRemoved(0, PageRect{60, 20, 80, 30}));
    rig.canvas->openPopover()->close();
    entry = entryAt({65, 25});
    QCOMPARE(entry->text(), QStringLiteral("Restore \"Margaret\""));
    entry->trigger();
    QVERIFY(!rig.store->isRemoved(0, PageRect{60, 20, 80, 30}));
    QCOMPARE(rig.state->blackouts().size(), 2);
    rig.canvas->openPopover()->close();

    // A tap in drawing mode opens nothing.
    rig.state->toggleDrawing();
    QTest::mouseClick(rig.canvas.get(), Qt::LeftButton, {}, rig.at({25, 25}));
    // The canvas may still hold the menu closed above, so a hidden one counts as nothing opened.
    QVERIFY(!rig.canvas->openPopover() || !rig.canvas->openPopover()->isVisible());
    rig.canvas->hide();
}

void CanvasWidgetTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("repeat");
    // When true, no previous-page callback is set, as on a first page.
    QTest::addColumn<bool>("firstPage");
    QTest::addColumn<int>("drawnAfter");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("pageCalls");
    QTest::newRow("ctrl z undoes") << int(Qt::Key_Z) << int(Qt::ControlModifier) << false << false << 1 << true << QString();
    QTest::newRow("meta z undoes") << int(Qt::Key_Z) << int(Qt::MetaModifier) << false << false << 1 << true << QString();
    // A repeat from a held key must neither undo nor be accepted, so both boxes stay; otherwise
    // holding the keys would run through the history.
    QTest::newRow("held ctrl z does not repeat") << int(Qt::Key_Z) << int(Qt::ControlModifier) << true << false << 2 << false << QString();
    // The shortcut is taken even when there is nothing to redo, so it does not travel on to
    // another handler.
    QTest::newRow("ctrl shift z with empty redo") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << false << 2 << true << QString();
    QTest::newRow("plain z passed on") << int(Qt::Key_Z) << 0 << false << false << 2 << false << QString();
    // The key is accepted although there is no page to go back to and no callback runs.
    QTest::newRow("left on page 1 consumed") << int(Qt::Key_Left) << 0 << false << true << 2 << true << QString();
    QTest::newRow("page up goes back") << int(Qt::Key_PageUp) << 0 << false << false << 2 << true << QStringLiteral("prev");
    QTest::newRow("right goes on") << int(Qt::Key_Right) << 0 << false << false << 2 << true << QStringLiteral("next");
    QTest::newRow("up without a scroll area passed on") << int(Qt::Key_Up) << 0 << false << false << 2 << false << QString();
}

void CanvasWidgetTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, repeat);
    QFETCH(bool, firstPage);
    QFETCH(int, drawnAfter);
    QFETCH(bool, accepted);
    QFETCH(QString, pageCalls);
    CanvasRig rig;
    // Two boxes make one undo distinguishable from none and from several: one undo leaves 1.
    rig.state->addDrawnRect({1, 1, 9, 9});
    rig.state->addDrawnRect({20, 1, 29, 9});
    QString calls;
    ManualRedactionCanvas::Callbacks callbacks;
    callbacks.onNextPage = [&calls] { calls += QStringLiteral("next"); };
    if (!firstPage)
        callbacks.onPrevPage = [&calls] { calls += QStringLiteral("prev"); };
    rig.canvas->setCallbacks(callbacks);
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), repeat);
    // A new key event starts out accepted. Clearing that first means it ends accepted only if the
    // canvas takes it.
    event.setAccepted(false);
    QCoreApplication::sendEvent(rig.canvas.get(), &event);
    QCOMPARE(event.isAccepted(), accepted);
    QCOMPARE(rig.state->drawn().size(), drawnAfter);
    QCOMPARE(calls, pageCalls);
}

void CanvasWidgetTest::arrowsScrollEnclosingArea()
{
    // The page is 1000 high and the area below only 300, so there is room to scroll.
    CanvasRig rig({}, {200, 1000}, {200, 1000});
    QScrollArea area;
    area.setProperty("pageColumn", true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    rig.canvas->setParent(column);
    rig.canvas->setFixedSize(200, 1000);
    layout->addWidget(rig.canvas.get());
    area.setWidget(column);
    area.resize(220, 300);
    area.show();
    QScrollBar *bar = area.verticalScrollBar();
    QTest::keyClick(rig.canvas.get(), Qt::Key_Up);
    // At the top already, so Up must leave the bar at 0.
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(rig.canvas.get(), Qt::Key_Down);
    // One Down key moves the bar by 80.
    QCOMPARE(bar->value(), 80);
    // Only 10 are left here, fewer than a step of 80, so the next Down must stop at the maximum.
    bar->setValue(bar->maximum() - 10);
    QTest::keyClick(rig.canvas.get(), Qt::Key_Down);
    QCOMPARE(bar->value(), bar->maximum());
    // The column became the canvas's parent and would delete it together with the area, after
    // which the rig's unique_ptr would delete it a second time. Taking the canvas out leaves the
    // rig as its sole owner.
    rig.canvas->setParent(nullptr);
}

void CanvasWidgetTest::paintedPixels()
{
    CanvasRig rig(foundBoxes({{10, 10, 30, 30}, {50, 10, 70, 30}, {90, 10, 110, 30}, {130, 40, 170, 60}},
                             {QStringLiteral("on"), QStringLiteral("gone"), QStringLiteral("off"), QStringLiteral("turned")},
                             {}, {0, 0, 0, M_PI / 2}));
    // Removed, whereas the third box is only switched off below; both must show an outline and no
    // fill, by different routes.
    rig.store->remove(rig.store->detectedId(0, {50, 10, 70, 30}));
    QSet<QString> changed;
    toggleRedactionsByText(*rig.store, 0, QStringLiteral("off"), false, changed);
    const QImage out = rig.paint();
    // Compares with the exact fill colour, so an outline or a blended pixel does not pass as
    // black.
    const auto isBlack = [&](int x, int y) { return out.pixel(x, y) == QColor(0x0A, 0x0A, 0x0B).rgb(); };
    QVERIFY(isBlack(20, 20));                      // enabled: filled
    QVERIFY(out.pixelColor(60, 20) == Qt::white);  // removed: outline only
    QVERIFY(out.pixelColor(50, 20) != Qt::white);
    QVERIFY(out.pixelColor(100, 20) == Qt::white); // disabled: outline only
    QVERIFY(out.pixelColor(90, 20) != Qt::white);
    // Turned a quarter about its centre (150, 50): 20 wide and 40 high on the page.
    QVERIFY(isBlack(150, 35));
    // Unturned, the box covers x 130 to 170 and y 40 to 60; turned, x 140 to 160 and y 30 to 70.
    // So (150, 35) is black only when turned, and (135, 50) only when not.
    QVERIFY(!isBlack(135, 50));
    // A drawn rectangle paints over everything, a removed one does not.
    rig.state->addDrawnRect({55, 12, 65, 28});
    // The point is the middle of the removed detected box, white until the drawn one covers it.
    QVERIFY(rig.paint().pixel(60, 20) == QColor(0x0A, 0x0A, 0x0B).rgb());
    rig.state->removeDrawnRect(0);
    QVERIFY(rig.paint().pixelColor(60, 20) == Qt::white);
}

void CanvasWidgetTest::badgeAfterClearPage()
{
    CanvasRig rig(foundBoxes({{10, 10, 30, 30}, {50, 10, 70, 30}, {90, 10, 110, 30}}));
    rig.state->clearPage();
    QVERIFY(rig.state->blackouts().isEmpty());
    rig.canvas->show();
    const QImage shot = rig.canvas->grab().toImage();
    // The indigo badge sits at the top left.
    const QColor badge = shot.pixelColor(10, 10);
    // Only the tint is compared, so small changes of the badge colour do not break the test.
    QVERIFY2(badge.blue() > badge.red(), qPrintable(badge.name()));
    // First the boxes that are black, then all that are counted: clearing switches off three but
    // keeps them in the total.
    QCOMPARE(rig.canvas->countBadgeText(), QStringLiteral("0/3 redactions"));
    // It counts what the page burns in, drawn boxes too.
    rig.state->undo();
    rig.state->addDrawnRect({130, 10, 150, 30});
    // Undo brings back the three detected boxes, and the drawn one adds one to both numbers.
    QCOMPARE(rig.canvas->countBadgeText(), QStringLiteral("4/4 redactions"));
    rig.canvas->hide();

    CanvasRig drawnOnly;
    // With no boxes at all the badge text is empty rather than 0/0.
    QCOMPARE(drawnOnly.canvas->countBadgeText(), QString());
    drawnOnly.state->addDrawnRect({10, 10, 30, 30});
    QCOMPARE(drawnOnly.canvas->countBadgeText(), QStringLiteral("1/1 redactions"));
}

void CanvasWidgetTest::undecodableImageShowsNoOverlay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The file exists and has a plausible size, but its bytes are no PNG, so decoding fails rather
    // than opening.
    file.write(QByteArray(60'000, 'x'));
    file.close();
    const auto store = std::make_shared<RedactionStore>();
    store->place(0, foundBoxes({{1, 1, 9, 9}}));
    ManualRedactionCanvasState state(store, 0);
    ManualRedactionCanvas canvas(&state, path);
    canvas.resize(100, 100);
    // There is no success to wait for, so the event loop simply gets some time in which a load
    // could finish.
    QTest::qWait(100);
    QVERIFY(!canvas.isImageLoaded());
    // There is a box on the page, but without a loaded image there must be nothing to tap.
    QVERIFY(!canvas.popoverAt({5, 5}));
}
