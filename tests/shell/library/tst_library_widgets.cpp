/*
 * Drives the library list and the document viewer as real widgets, with simulated mouse, keyboard,
 * clipboard and wheel input. Behind them is a real library in a temporary folder, while sharing is
 * faked and viewers draw from a scripted rasteriser. A test usually fills a LibraryWorld, builds a
 * screen from dependenciesOf, waits until the model has loaded, acts, and then checks the widgets,
 * the model and sometimes the index file. Much of the work finishes in the event loop, so results
 * are mostly polled with the QTRY macros. The world is declared before the screens, which hold a
 * bare pointer to its library.
 */
#include "tst_library_widgets.h"

#include "library_world.h"
#include "loop_input.h"
#include "painted.h"

#include "shell/app_shell.h"
#include "shell/library/document_viewer_screen.h"
#include "shell/library/library_screens.h"
#include "shell/library/library_list_screen.h"
#include "shell/library/library_row_widget.h"
#include "shell/library/thumbnail_strip.h"
#include "shell/library/viewer_pager.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "workspace/snack_bar_overlay.h"

using namespace quendral;
using namespace quendral::test;

namespace {

// The sharer is a fake with a record nobody reads; a test that cares about sharing puts in its
// own. Without a rasteriser argument the field stays null, which the tests that never open a
// viewer use.
LibraryScreenDependencies dependenciesOf(LibraryWorld &world, std::shared_ptr<ViewerRasteriser> rasteriser = {})
{
    LibraryScreenDependencies dependencies;
    dependencies.library = world.library.get();
    dependencies.sharer = fakeSharerFactory(std::make_shared<SharerRecord>());
    dependencies.rasteriser = std::move(rasteriser);
    return dependencies;
}

// Returns the visible library dialog under the window, or null. Hidden ones are passed over, since
// an answered dialog may still exist as a child for a moment. Callers poll it, because the dialog
// appears some time after the action that asks for it.
QDialog *openDialog(QWidget *window)
{
    QDialog *found = nullptr;
    for (QDialog *dialog : window->findChildren<QDialog *>(QStringLiteral("libraryDialog")))
        if (dialog->isVisible())
            found = dialog;
    return found;
}

// The panel lies inside the window, with its heading light on the dark panel.
void expectInWindowPanel(QDialog *dialog)
{
    // The dialog must be a child widget and not a window of its own. A failing check in this
    // helper returns only from the helper: the test is marked as failed, but its caller runs on.
    QVERIFY(!dialog->isWindow());
    QCOMPARE(dialog->window(), dialog->parentWidget()->window());
    auto *heading = dialog->findChild<QLabel *>(QStringLiteral("title"));
    QVERIFY(heading);
    // Looks for the brightest pixel of the painted heading. Dark text on the dark panel would
    // leave nothing above 200, whatever colour the palette claims.
    const QImage shot = heading->grab().toImage();
    int lightest = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            lightest = std::max(lightest, qGray(shot.pixel(x, y)));
    QVERIFY2(lightest > 200, "the heading does not stand out from the panel");
}

} // namespace

// Starts with an empty library, then adds an entry straight through the service and refreshes with
// F5, so one list is seen in both states.
void TestLibraryWidgets::emptyListShowsItsTextsAndNoMenu()
{
    LibraryWorld world;
    LibraryListScreen list(dependenciesOf(world));
    list.resize(500, 600);
    list.show();
    QVERIFY(list.showsEmptyState());
    QVERIFY(list.menuButton()->isHidden());
    QCOMPARE(list.findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("No documents yet"));
    QCOMPARE(list.findChild<QLabel *>(QStringLiteral("emptyHint"))->text(),
             QStringLiteral("Scan or import a document to get started."));

    // Added behind the list's back: the row is expected after the F5 below.
    world.add(EntryState::redacted);
    QTest::keyClick(&list, Qt::Key_F5);
    QTRY_COMPARE(list.rows().size(), 1);
    QVERIFY(!list.showsEmptyState());
    QVERIFY(!list.menuButton()->isHidden());
    QCOMPARE(list.menu()->actions().first()->text(), QStringLiteral("Clear all"));
    QVERIFY(list.rows().first()->hasThumbnail());
}

// Follows a new name from the dialog to the model, the index file, the viewer's title and, once
// the viewer has closed, the list's row.
void TestLibraryWidgets::renameInTheViewerShowsInTheList()
{
    LibraryWorld world;
    world.add(EntryState::redacted, QStringLiteral("Before"));
    LibraryListScreen list(dependenciesOf(world, std::make_shared<FakeRasteriser>()));
    list.resize(500, 600);
    list.show();
    QCOMPARE(list.rows().size(), 1);
    QTest::mouseClick(list.rows().first(), Qt::LeftButton, {}, QPoint(100, 40));
    QTRY_VERIFY(list.openViewer());
    DocumentViewerScreen *viewer = list.openViewer();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY(!viewer->model().isLoading());
    // The viewer needs the real keyboard focus before the dialog takes it, or the check at the end
    // that focus came back would prove nothing.
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    QTRY_VERIFY(viewer->hasFocus());

    // The first menu action is the rename; the second, used by the delete test, is the delete.
    viewer->menu()->actions().first()->trigger();
    // A QPointer turns null when the dialog is destroyed, so waiting for !dialog below means that
    // it is gone and not merely hidden.
    QPointer<QDialog> dialog;
    QTRY_VERIFY((dialog = openDialog(viewer->window())));
    expectInWindowPanel(dialog);
    auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("input"));
    QCOMPARE(input->text(), QStringLiteral("Before"));
    input->setText(QStringLiteral("After"));
    // From inside the loop, as a key press arrives: the panel is gone before the wait resumes.
    test::fromLoop([&] { QTest::keyClick(input, Qt::Key_Return); });
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(viewer->model().document().title, QStringLiteral("After"));
    // Looks at the file on disk, quotes included, so the name must be stored as a whole string and
    // not only held in memory.
    QTRY_VERIFY(readAll(world.fixture.indexPath()).contains("\"After\""));
    // Three letters are enough, so a title shortened to fit the bar passes too.
    QTRY_VERIFY(viewer->titleLabel()->text().startsWith(QStringLiteral("Aft")));
    // The page keys work again once the dialog is answered (the window's focus is the viewer's).
    QTRY_COMPARE(viewer->focusWidget(), viewer);

    // Emits the signal directly in place of a key or button; the list is expected to drop the
    // viewer and show the new name.
    Q_EMIT viewer->closeRequested();
    QTRY_VERIFY(!list.openViewer());
    QTRY_COMPARE(list.rows().size(), 1);
    QTRY_COMPARE(list.rows().first()->row().title, QStringLiteral("After"));
}

// Each row is a typed name and the exact sentence that refuses it. Length is one case among
// several: 300 characters against a limit of 120.
void TestLibraryWidgets::renameRefusesANameAndSaysWhy_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("a slash") << QStringLiteral("a/b") << QStringLiteral("Not renamed: a name cannot contain / or \\.");
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("Not renamed: a name cannot be \".\" or \"..\".");
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("Not renamed: a name cannot be empty.");
    QTest::newRow("300 characters") << QString(300, u'n')
                                    << QStringLiteral("Not renamed: a name can be at most 120 characters long.");
    // One sentence serves the next four rows, whose names are not empty yet would show nothing in
    // the list.
    const QString invisible = QStringLiteral("Not renamed: a name needs at least one visible character.");
    QTest::newRow("a right-to-left override alone") << QStringLiteral("\u202E") << invisible;
    QTest::newRow("zero-width spaces") << QStringLiteral("\u200B\u200B\u200B") << invisible;
    QTest::newRow("direction marks and a no-break space") << QStringLiteral("\u200E\u00A0\u200F") << invisible;
    QTest::newRow("a Hangul filler") << QStringLiteral("\u3164") << invisible;
    // Here the name has visible letters, so only the separator in the middle can be what refuses
    // it.
    QTest::newRow("a line separator inside")
        << QStringLiteral("Tax\u2028return") << QStringLiteral("Not renamed: a name cannot contain line breaks or tabs.");
    QTest::newRow("a paragraph separator inside")
        << QStringLiteral("Tax\u2029return") << QStringLiteral("Not renamed: a name cannot contain line breaks or tabs.");
}

// Opens the rename dialog by mouse and keys, tries the bad name by Enter and by click, checks that
// nothing changed, and then corrects the name in the same dialog.
void TestLibraryWidgets::renameRefusesANameAndSaysWhy()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    LibraryWorld world;
    world.add(EntryState::redacted, QStringLiteral("Before"));
    // A copy of the index before any attempt; comparing it byte for byte later shows that a
    // refusal writes nothing.
    const QByteArray index = readAll(world.fixture.indexPath());
    DocumentViewerScreen viewer(world.library->documents().first(), dependenciesOf(world, std::make_shared<FakeRasteriser>()));
    viewer.resize(1280, 720);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTRY_VERIFY(!viewer.model().isLoading());

    auto *more = viewer.findChild<QToolButton *>(QStringLiteral("more"));
    test::fromLoop([&] { QTest::mouseClick(more, Qt::LeftButton); });
    QTRY_VERIFY(viewer.menu()->isVisible());
    // Down moves to the first item, the rename, and Return triggers it.
    QTest::keyClick(viewer.menu(), Qt::Key_Down);
    QTest::keyClick(viewer.menu(), Qt::Key_Return);
    QPointer<QDialog> dialog;
    QTRY_VERIFY((dialog = openDialog(&viewer)));
    auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("input"));
    QCOMPARE(input->text(), QStringLiteral("Before"));
    // Pasted, as a name of invisible characters comes: no key types them.
    input->selectAll();
    // Replaces the selected old name, so the field holds exactly the typed text.
    QGuiApplication::clipboard()->setText(typed);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    // The field must keep the odd characters. If it dropped them, the refusal would be tested on a
    // different name from the one in the table.
    QCOMPARE(input->text(), typed);
    // Refused by Enter and by a click on Save alike: the dialog stays, says why, keeps the text.
    test::fromLoop([&] { QTest::keyClick(input, Qt::Key_Return); });
    QLabel *reason = nullptr;
    // The dialog is tested first on each try, because it turns null if the refused name closed it
    // after all; the label is then looked up afresh.
    QTRY_VERIFY2(dialog && (reason = dialog->findChild<QLabel *>(QStringLiteral("reason"))) && reason->isVisible(),
                 "a refused name closed the dialog, or was refused without a word");
    QCOMPARE(reason->text(), said);
    QCOMPARE(input->text(), typed);
    QVERIFY2(dialog->rect().contains(reason->geometry()), "the reason lies outside the dialog");
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("yes")), Qt::LeftButton);
    // Gives a dialog that wrongly accepted the click time to close, since the next check expects
    // no change and would otherwise pass too early.
    QTest::qWait(20);
    QVERIFY2(dialog && dialog->isVisible(), "a click on Save closed the dialog on a refused name");
    QCOMPARE(input->text(), typed);
    QCOMPARE(viewer.model().document().title, QStringLiteral("Before"));
    QCOMPARE(readAll(world.fixture.indexPath()), index);

    // Mended in place, the name is taken.
    input->selectAll();
    // Typing replaces the selection, and the same dialog now accepts, which shows that a refusal
    // leaves it usable.
    QTest::keyClicks(input, QStringLiteral("Mended"));
    test::fromLoop([&] { QTest::keyClick(input, Qt::Key_Return); });
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(viewer.model().document().title, QStringLiteral("Mended"));
}

// The viewer sits inside a plain 1280 by 720 window, as a child. The menu is a popup with screen
// coordinates of its own, so nothing but its placement keeps it inside that window.
void TestLibraryWidgets::moreMenuOpensInsideTheWindow()
{
    LibraryWorld world;
    world.add(EntryState::redacted, QStringLiteral("A title long enough to fill the bar"));
    QWidget window;
    window.resize(1280, 720);
    auto *viewer = new DocumentViewerScreen(world.library->documents().first(),
                                            dependenciesOf(world, std::make_shared<FakeRasteriser>()), &window);
    viewer->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!viewer->model().isLoading());

    auto *more = viewer->findChild<QToolButton *>(QStringLiteral("more"));
    // Makes sure the case is the hard one: the button ends within 80 pixels of the right edge,
    // where a menu growing to the right from it would leave the window.
    QVERIFY(more->mapTo(&window, more->rect().bottomRight()).x() > 1200);
    test::fromLoop([&] { QTest::mouseClick(more, Qt::LeftButton); });
    QTRY_VERIFY(viewer->menu()->isVisible());
    QMenu *menu = viewer->menu();
    QTest::qWait(20);
    const QRect shown = menu->geometry();
    // The window's rectangle in screen coordinates, to match the menu's geometry.
    const QRect inWindow(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect screen = menu->screen()->geometry();
    QVERIFY2(screen.contains(shown) && inWindow.contains(shown),
             qPrintable(QStringLiteral("menu at %1,%2 %3x%4; window %5,%6 %7x%8; screen %9x%10")
                            .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                            .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())
                            .arg(screen.width()).arg(screen.height())));
    // Every item's whole text is on it.
    for (QAction *action : menu->actions()) {
        // The item must be wider than its bare text, not just equal to it, because the item also
        // has margins around the text.
        const int needed = menu->fontMetrics().horizontalAdvance(action->text());
        QVERIFY2(menu->actionGeometry(action).width() > needed,
                 qPrintable(action->text() + QStringLiteral(" is cut")));
    }
    // Under the button it opened from, its right edge at the button's.
    QCOMPARE(shown.top(), more->mapToGlobal(QPoint(0, more->height())).y());
    // Closed by hand, so the popup is not left open when the window is destroyed.
    menu->close();
}

// Deletes through the viewer's menu and checks each trace: the viewer closes, and the library
// entry, the folder on disk, the title in the index and the list's row are gone.
void TestLibraryWidgets::deleteInTheViewerRemovesTheDocument()
{
    LibraryWorld world;
    const LibraryService::Entry entry = world.add(EntryState::redacted, QStringLiteral("Gone soon"));
    const QString folder = QDir(world.fixture.scans()).filePath(entry->id);
    // Checked beforehand, so that its absence at the end means it was deleted and not that the
    // path was wrong.
    QVERIFY(QFileInfo(folder).isDir());
    LibraryListScreen list(dependenciesOf(world, std::make_shared<FakeRasteriser>()));
    list.resize(500, 600);
    list.show();
    QTest::mouseClick(list.rows().first(), Qt::LeftButton, {}, QPoint(100, 40));
    QTRY_VERIFY(list.openViewer());
    DocumentViewerScreen *viewer = list.openViewer();
    QTRY_VERIFY(!viewer->model().isLoading());

    // The second action, after the rename.
    viewer->menu()->actions().at(1)->trigger();
    QPointer<QDialog> dialog;
    QTRY_VERIFY((dialog = openDialog(viewer->window())));
    expectInWindowPanel(dialog);
    auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("yes"));
    QCOMPARE(yes->text(), QStringLiteral("Delete"));
    test::fromLoop([&] { QTest::mouseClick(yes, Qt::LeftButton); });
    QTRY_VERIFY(!list.openViewer());
    QTRY_VERIFY(world.library->documents().isEmpty());
    // Not polled: once the library no longer lists the document, its folder must already be gone.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!readAll(world.fixture.indexPath()).contains("Gone soon"));
    QTRY_VERIFY(list.rows().isEmpty());
}

// Covers the three ways a row can be handled: a long swipe that is cancelled, a drag too short to
// ask, and the Delete key confirmed. The same row serves all three, which works only because the
// first two leave the document in place.
void TestLibraryWidgets::swipePastTheThresholdAsksAndSlidesBack()
{
    LibraryWorld world;
    world.add(EntryState::redacted, QStringLiteral("Keep me"));
    LibraryListScreen list(dependenciesOf(world));
    list.resize(500, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    LibraryRowWidget *row = list.rows().first();
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(400, 40));
    QTest::mouseMove(row, QPoint(300, 40));
    // The pointer has gone 250 pixels left in two steps. The check below asks for more than 200,
    // which leaves room for the distance a drag may need before it starts.
    QTest::mouseMove(row, QPoint(150, 40));
    QVERIFY(row->swipeOffset() < -200);
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(150, 40));
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog(&list)));
    QCOMPARE(dialog->accessibleName(), QStringLiteral("Delete Document"));
    // A click on the backdrop answers Cancel.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!openDialog(&list));
    // The row must slide all the way back, since the document stays.
    QTRY_COMPARE(row->swipeOffset(), 0.0);
    QCOMPARE(world.library->documents().size(), 1);

    // A short drag asks nothing.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(400, 40));
    // Only 30 pixels, against 250 in the swipe above.
    QTest::mouseMove(row, QPoint(370, 40));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(370, 40));
    // Time for a dialog to appear if one were wrongly asked for.
    QTest::qWait(20);
    QVERIFY(!openDialog(&list));

    // Delete on the focused row asks the same, and Delete confirms.
    row->setFocus();
    // The keyboard route to the same question, for those who cannot swipe.
    QTest::keyClick(row, Qt::Key_Delete);
    QTRY_VERIFY((dialog = openDialog(&list)));
    dialog->findChild<QPushButton *>(QStringLiteral("yes"))->click();
    QTRY_VERIFY(list.showsEmptyState());
    QVERIFY(world.library->documents().isEmpty());
}

// With a single page there is nowhere to go, so the pager stays while both arrows and the
// thumbnail strip are hidden.
void TestLibraryWidgets::onePageDocumentHasNoArrowsOrStrip()
{
    LibraryWorld world;
    auto rasteriser = std::make_shared<FakeRasteriser>();
    // The fake's script says 3 pages unless told otherwise, so the count is set here as well as in
    // the entry below. The script is keyed by redacted.pdf because the entry is a redacted one.
    rasteriser->files[QStringLiteral("redacted.pdf")].pages = 1;
    DocumentViewerScreen viewer(world.add(EntryState::redacted, QStringLiteral("One"), 1),
                                dependenciesOf(world, rasteriser));
    viewer.resize(600, 700);
    viewer.show();
    QTRY_VERIFY(!viewer.model().isLoading());
    QVERIFY(viewer.pager()->isVisible());
    QVERIFY(viewer.pager()->leftArrow()->isHidden());
    QVERIFY(viewer.pager()->rightArrow()->isHidden());
    QVERIFY(viewer.strip()->isHidden());
}

// Walks a three-page document: a key to page 1, a zoom there, a drag that must not turn the page,
// a thumbnail click to page 2, and Home back to page 0.
void TestLibraryWidgets::keysMoveThePagerAndZoomLocksOnlySwiping()
{
    LibraryWorld world;
    auto rasteriser = std::make_shared<FakeRasteriser>();
    DocumentViewerScreen viewer(world.add(EntryState::redacted), dependenciesOf(world, rasteriser));
    viewer.resize(600, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTRY_VERIFY(!viewer.model().isLoading());
    QVERIFY(viewer.hasFocus());
    QVERIFY(viewer.pager()->leftArrow()->isHidden());
    QVERIFY(!viewer.strip()->isHidden());

    QTest::keyClick(&viewer, Qt::Key_Right);
    // The key starts a slide and does not jump, so the page number and the end of the animation
    // are both waited for.
    QVERIFY(viewer.pager()->isAnimating());
    QTRY_COMPARE(viewer.model().currentPage(), 1);
    QTRY_VERIFY(!viewer.pager()->isAnimating());
    QVERIFY(!viewer.pager()->leftArrow()->isHidden());

    ViewerPager *pager = viewer.pager();
    // The zoom is made through the pager's own calls, and ending the gesture completes it as
    // lifting the fingers would.
    pager->zoomBy(2.0, QPointF(pager->rect().center()));
    pager->endGesture();
    QVERIFY(viewer.model().isZoomed());
    // A drag pans the zoomed page and leaves it where it is.
    QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(400, 200));
    QTest::mouseMove(pager, QPoint(100, 200));
    QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(100, 200));
    // Longer than a page slide lasts, so a slide started by mistake would have finished and moved
    // the page number.
    QTest::qWait(ViewerPager::jumpMs + 50);
    QCOMPARE(viewer.model().currentPage(), 1);
    // Position is checked along with the page number, because a pager resting between two pages
    // could still report page 1.
    QCOMPARE(pager->position(), 1.0);

    // Thumbnails still move it, and the new page shows unzoomed.
    ThumbnailStrip *strip = viewer.strip();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->itemRect(2).center());
    QTRY_COMPARE(viewer.model().currentPage(), 2);
    // The zoom belongs to the page that was left; the new one starts at scale 1.
    QVERIFY(!viewer.model().isZoomed());
    QCOMPARE(pager->scale(), 1.0);

    QTest::keyClick(&viewer, Qt::Key_Home);
    QTRY_COMPARE(viewer.model().currentPage(), 0);
}

// Switches to the library tab, away and back, and expects a new list each time, with the old one
// destroyed.
void TestLibraryWidgets::libraryTabBuildsAFreshListOnEveryVisit()
{
    // The process's library: kept out of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    installLibraryScreens(fakeSharerFactory(std::make_shared<SharerRecord>()));
    AppShell shell;
    shell.choose(AppShellState::library);
    // Held weakly, so the test can see the first list being destroyed without keeping it alive.
    QPointer<QWidget> first = shell.libraryPage();
    QVERIFY(qobject_cast<LibraryListScreen *>(first.data()));
    shell.choose(AppShellState::scanner);
    shell.choose(AppShellState::library);
    QVERIFY(qobject_cast<LibraryListScreen *>(shell.libraryPage()));
    QVERIFY(shell.libraryPage() != first.data());
    // Polled, because the old page may be deleted later from the event loop.
    QTRY_VERIFY(!first);
    // The factory is static and outlives this shell, so it is emptied before the next test.
    AppShell::setLibraryFactory({});
}

// The same message is expected from both places that can share, the list's row and the viewer.
void TestLibraryWidgets::shareWithoutADesktopSaysWhereTheFileIs_data()
{
    QTest::addColumn<bool>("fromViewer");
    QTest::newRow("the row's share button") << false;
    QTest::newRow("the viewer's Send") << true;
}

// With no e-mail portal, file manager or folder opener the person is told where the file is.
void TestLibraryWidgets::shareWithoutADesktopSaysWhereTheFileIs()
{
    QFETCH(bool, fromViewer);
    LibraryWorld world;
    const LibraryService::Entry entry = world.add(EntryState::redacted, QStringLiteral("Shared"));
    // The full path on disk, which the message must contain for the person to find the file.
    const QString file = world.library->resolve(*entry->redactedFilePath);
    auto record = std::make_shared<SharerRecord>();
    // Scripts the fake as a desktop on which nothing takes files.
    record->unavailable = true;
    LibraryScreenDependencies dependencies = dependenciesOf(world, std::make_shared<FakeRasteriser>());
    // Replaces the default fake, whose record could not be reached from here. It has to be in
    // place before the list is built from these dependencies.
    dependencies.sharer = fakeSharerFactory(record);
    LibraryListScreen list(dependencies);
    list.resize(600, 700);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_COMPARE(list.rows().size(), 1);
    // The list and the viewer each have their own message bar, so the branch below swaps both the
    // screen and the bar that are checked at the end.
    QWidget *screen = &list;
    SnackBarOverlay *bar = list.snackBars();
    if (fromViewer) {
        QTest::mouseClick(list.rows().first(), Qt::LeftButton, {}, QPoint(100, 40));
        QTRY_VERIFY(list.openViewer());
        DocumentViewerScreen *viewer = list.openViewer();
        QTRY_VERIFY(!viewer->model().isLoading());
        screen = viewer;
        bar = viewer->snackBars();
        test::fromLoop([viewer] { QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("send")), Qt::LeftButton); });
    } else {
        auto *share = list.rows().first()->findChild<QToolButton *>(QStringLiteral("share"));
        test::fromLoop([share] { QTest::mouseClick(share, Qt::LeftButton); });
    }
    QTRY_VERIFY2(bar->isVisible(), "Share without a desktop said nothing");
    QVERIFY2(bar->text().startsWith(QStringLiteral("Sharing is not available")) && bar->text().contains(file),
             qPrintable(bar->text()));
    // Visible is not enough: a bar lying under another widget counts as visible too, so the test
    // looks at what is painted.
    QTRY_VERIFY2(test::paintedOnTop(screen, bar), "the message is not on screen");
    // A failed share leaves the redacted file where the message says it is.
    QVERIFY(QFileInfo::exists(file));
}

// The wheel turns pages, Escape leaves, and a page the document lacks is said, not ignored.
void TestLibraryWidgets::viewerTakesWheelEscapeAndTellsAWrongPage()
{
    LibraryWorld world;
    auto rasteriser = std::make_shared<FakeRasteriser>();
    DocumentViewerScreen viewer(world.add(EntryState::redacted), dependenciesOf(world, rasteriser));
    viewer.resize(600, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTRY_VERIFY(!viewer.model().isLoading());
    ViewerPager *pager = viewer.pager();

    // Built by hand with an angle delta of 120 per notch, the step of an ordinary wheel, and no
    // pixel delta. Negative turns forward, positive turns back.
    const auto wheel = [pager](int notch) {
        QWheelEvent event(QPointF(pager->rect().center()), pager->mapToGlobal(QPointF(pager->rect().center())), QPoint(),
                          QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pager, &event);
    };
    wheel(-120);
    QTRY_COMPARE(viewer.model().currentPage(), 1);
    // The slide must end before the next notch, so that each notch is tested from a page at rest.
    QTRY_VERIFY(!pager->isAnimating());
    wheel(120);
    QTRY_COMPARE(viewer.model().currentPage(), 0);

    // "Go to page" 7 of 3.
    test::fromLoop([&] { QTest::mouseClick(viewer.findChild<QWidget *>(QStringLiteral("pageLabel")), Qt::LeftButton); });
    QPointer<QDialog> dialog;
    QTRY_VERIFY((dialog = openDialog(viewer.window())));
    auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("input"));
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("7"));
    test::fromLoop([&] { QTest::keyClick(input, Qt::Key_Return); });
    // Unlike a refused rename, a wrong page number closes the dialog, and the reason comes in the
    // message bar.
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY2(viewer.snackBars()->isVisible(), "Go to page 7 of 3 closed without a word");
    QCOMPARE(viewer.snackBars()->text(), QStringLiteral("There is no page \"7\": enter a number from 1 to 3."));
    QTRY_VERIFY(test::paintedOnTop(&viewer, viewer.snackBars()));
    QCOMPARE(viewer.model().currentPage(), 0);

    // The viewer only asks to be closed. Here no list is listening, so the test looks for the
    // signal and not for a vanished widget.
    QSignalSpy closing(&viewer, &DocumentViewerScreen::closeRequested);
    viewer.setFocus();
    QTest::keyClick(&viewer, Qt::Key_Escape);
    QVERIFY2(!closing.isEmpty(), "Escape left the viewer open");
}

// Moves through the two buttons of the list's bar and checks that each looks different when it has
// the keyboard focus.
void TestLibraryWidgets::barButtonsShowTheKeyboardFocus()
{
    LibraryWorld world;
    world.add(EntryState::redacted);
    LibraryListScreen list(dependenciesOf(world));
    list.resize(500, 600);
    list.show();
    QTRY_COMPARE(list.rows().size(), 1);
    for (const QString &name : {QStringLiteral("refresh"), QStringLiteral("more")}) {
        QWidget *button = nullptr;
        // The menu button is also accepted by pointer, so "more" is found even if it has another
        // object name.
        for (QToolButton *b : list.findChildren<QToolButton *>())
            if (b->objectName() == name || (name == QLatin1String("more") && b == list.menuButton()))
                button = b;
        QVERIFY(button);
        QVERIFY2(test::focusShows(button), qPrintable(name + QStringLiteral(" shows no focus")));
    }
}
