/*
 * Drives the document viewer's model without a window: which file it opens, how it moves between
 * pages and renders them, and how it shares, renames and deletes. Most tests open an entry through
 * the rig, call the model's handlers and read what the fakes recorded. Pages are counted from 0
 * inside the model and from 1 in the text the user sees. A latch holds an open or a render midway
 * when a test needs the state in between. The last table checks the date and time texts of both
 * the viewer and the list.
 */
#include "tst_viewer_model.h"

#include "library_world.h"
#include "shell_fakes.h"

#include "await.h"

#include "shell/library/document_viewer_model.h"
#include "shell/library/library_list_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

// The model is declared last so that it is destroyed before the members it was given pointers to.
// One fake prompter serves both the yes-or-no and the text port, with a separate queue of answers
// for each.
struct ViewerRig {
    LibraryWorld world;
    FakeRasteriser rasteriser;
    FakePrompter prompter;
    FakeSnackBars snackBars;
    FakeNavigator navigator;
    std::shared_ptr<SharerRecord> shared = std::make_shared<SharerRecord>();
    std::unique_ptr<DocumentViewerModel> model;

    // Returns a reference to the model the rig owns; it dangles once the rig opens another entry
    // or the model is reset.
    DocumentViewerModel &open(const LibraryService::Entry &entry, bool settleMoves = true)
    {
        DocumentViewerModel::Ports ports;
        ports.library = world.library.get();
        ports.rasteriser = &rasteriser;
        ports.prompter = &prompter;
        ports.textPrompter = &prompter;
        ports.snackBars = &snackBars;
        ports.navigator = &navigator;
        ports.sharer = fakeSharerFactory(shared);
        model = std::make_unique<DocumentViewerModel>(entry, std::move(ports));
        // No pager here: a move lands at once.
        if (settleMoves)
            QObject::connect(model.get(), &DocumentViewerModel::pageMoveRequested, model.get(),
                             [m = model.get()](int index) { m->pagerSettled(index); });
        // Started after the connection above, so a move asked for during the start is settled too.
        // The wait below runs the event loop until loading ends or 2000 ms have passed, so a test
        // that holds the open spends the full two seconds here.
        model->start();
        // A held open keeps it loading; the tests that gate it check.
        (void)QTest::qWaitFor([this] { return !model->isLoading(); }, 2000);
        return *model;
    }
};

} // namespace

void TestViewerModel::entryStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("band");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("sendAsks");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<bool>("marked");

    QTest::newRow("not redacted opens the original behind the band and asks before sending")
        << int(EntryState::notRedacted) << "original.pdf" << true << false << "" << true << "original.pdf" << true;
    QTest::newRow("redacted with both files offers the toggle and sends at once")
        << int(EntryState::redacted) << "redacted.pdf" << false << true << "" << false << "redacted.pdf" << true;
    QTest::newRow("exported has no toggle and sends the redacted file")
        << int(EntryState::exported) << "redacted.pdf" << false << false << "" << false << "redacted.pdf" << true;
    // Opening the original instead would show unredacted pages without asking. The error is set
    // and the rasteriser opens nothing.
    QTest::newRow("missing redacted file does not fall back to the original")
        << int(EntryState::redactedMissing) << "" << false << false << "PDF file not found." << false << "" << false;
    QTest::newRow("neither file gives not found and sends nothing")
        << int(EntryState::neither) << "" << false << false << "PDF file not found." << false << "" << false;
}

void TestViewerModel::entryStates()
{
    QFETCH(int, state);
    QFETCH(QString, opened);
    QFETCH(bool, band);
    QFETCH(bool, toggle);
    QFETCH(QString, error);
    QFETCH(bool, sendAsks);
    QFETCH(QString, handed);
    QFETCH(bool, marked);

    ViewerRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState(state));
    DocumentViewerModel &model = rig.open(entry);
    QCOMPARE(rig.rasteriser.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(model.showsBand(), band);
    QCOMPARE(model.showsToggle(), toggle);
    QCOMPARE(model.error().value_or(QString()), error);
    if (!opened.isEmpty())
        QCOMPARE(model.totalPages(), 3);

    // A yes is queued for every state, so whether the model asks is judged by the list of
    // questions and not by a refusal.
    rig.prompter.confirmAnswers = {true};
    await(model._shareDocument());
    QCOMPARE(rig.prompter.asked.contains(QStringLiteral("Send Original")), sendAsks);
    QCOMPARE(rig.shared->handed, handed.isEmpty() ? QList<QStringList>() : QList<QStringList>{{handed}});
    QCOMPARE(rig.world.find(entry->id)->lastSharedAt.has_value(), marked);
    QCOMPARE(rig.snackBars.texts(), handed.isEmpty() ? QStringList{"File not found."} : QStringList());
    if (marked)
        QVERIFY(model.lastSentLine().startsWith(QStringLiteral("Last sent ")));
}

void TestViewerModel::switchKeepsOrClampsThePage()
{
    ViewerRig rig;
    // The lengths differ so that a page of one file can be missing from the other, and they are
    // set before open(), which needs them.
    rig.rasteriser.files[QStringLiteral("redacted.pdf")].pages = 10;
    rig.rasteriser.files[QStringLiteral("original.pdf")].pages = 5;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    model._goToPage(3);
    QCOMPARE(model.currentPage(), 3);
    rig.prompter.confirmAnswers = {true};
    await(model._switchToOriginal());
    QCOMPARE(model.totalPages(), 5);
    // Index 3 exists among the 5 pages, 0 to 4, so the page is kept.
    QCOMPARE(model.currentPage(), 3);

    // Going back to the redacted file asks nothing, so no answer is queued.
    await(model._switchToRedacted());
    model._goToPage(7);
    rig.prompter.confirmAnswers = {true};
    await(model._switchToOriginal());
    QVERIFY(!model.showingRedacted());
    // Index 7 is past the last index, 4. The page then goes back to the first one, not to the
    // nearest, and index 0 reads as page 1.
    QCOMPARE(model.currentPage(), 0);
    QCOMPARE(model.pageLabel(), QStringLiteral("Page 1 of 5"));
}

void TestViewerModel::viewOriginalAsksFirst()
{
    ViewerRig rig;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    // With no answer queued the question counts as refused: the redacted file stays and the
    // original is not opened.
    await(model._switchToOriginal());
    QCOMPARE(rig.prompter.asked, QStringList{"View Original"});
    QVERIFY(model.showingRedacted());
    QCOMPARE(rig.rasteriser.opened, QStringList{"redacted.pdf"});
}

void TestViewerModel::goToPageParse_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("page");
    QTest::newRow("blanks around a number are ignored") << " 3 " << 3 << 3;
    QTest::newRow("first page") << "1" << 3 << 1;
    QTest::newRow("zero is no page") << "0" << 3 << -1;
    QTest::newRow("one past the end") << "4" << 3 << -1;
    QTest::newRow("not a number") << "abc" << 3 << -1;
    QTest::newRow("a fraction is no whole number") << "2.5" << 3 << -1;
    QTest::newRow("empty") << "" << 3 << -1;
    QTest::newRow("nothing is accepted without pages") << "1" << 0 << -1;
}

void TestViewerModel::goToPageParse()
{
    QFETCH(QString, answer);
    QFETCH(int, pages);
    QFETCH(int, page);
    // An accepted answer lies between 1 and the page count, so -1 is free to stand for a refused
    // one.
    QCOMPARE(DocumentViewerModel::parsePageAnswer(answer, pages).value_or(-1), page);
}

void TestViewerModel::jumpToPageAsksWithCurrentPage()
{
    ViewerRig rig;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    rig.prompter.textAnswers = {QStringLiteral(" 3 ")};
    await(model._jumpToPage());
    // The field starts with the current page, index 0 shown as 1. The answer " 3 " is trimmed and
    // becomes index 2; the later 9 is over the 3 pages and is dropped, not cut to the last page.
    QCOMPARE(rig.prompter.initialTexts, QStringList{"1"});
    QCOMPARE(rig.prompter.hints, QStringList{"1–3"});
    QCOMPARE(model.currentPage(), 2);
    rig.prompter.textAnswers = {QStringLiteral("9")};
    await(model._jumpToPage());
    QCOMPARE(model.currentPage(), 2);
}

// The return value says whether the viewer took the key. At either end it still takes the key
// although the page stays, while a key it has no use for gives false.
void TestViewerModel::keysAtTheBoundsAreConsumed()
{
    ViewerRig rig;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    QSignalSpy moves(&model, &DocumentViewerModel::pageMoveRequested);
    QVERIFY(model._handleKeyEvent(Qt::Key_Left));
    // Left asks for nothing on page 0, but Home still asks for page 0, which makes it one of the
    // moves counted below.
    QVERIFY(model._handleKeyEvent(Qt::Key_Home));
    QCOMPARE(model.currentPage(), 0);
    QVERIFY(model._handleKeyEvent(Qt::Key_End));
    QCOMPARE(model.currentPage(), 2);
    QVERIFY(model._handleKeyEvent(Qt::Key_PageDown));
    QVERIFY(model._handleKeyEvent(Qt::Key_Down));
    QCOMPARE(model.currentPage(), 2);
    QVERIFY(model._handleKeyEvent(Qt::Key_Up));
    QCOMPARE(model.currentPage(), 1);
    QVERIFY(!model._handleKeyEvent(Qt::Key_A));
    // Home, End and Up: a key past either end asks for no move.
    QCOMPARE(moves.count(), 3);
}

void TestViewerModel::pageMovesWhileLoadingDoNothing()
{
    ViewerRig rig;
    // The closed latch holds the open, so the rig returns a model that is still loading and has a
    // page total of 0.
    rig.rasteriser.openGate = std::make_shared<Latch>();
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    QVERIFY(model.isLoading());
    QCOMPARE(model.pageLabel(), QStringLiteral("Page 1 of 0"));
    QSignalSpy moves(&model, &DocumentViewerModel::pageMoveRequested);
    QVERIFY(model._handleKeyEvent(Qt::Key_Right));
    model._goToPage(0);
    QCOMPARE(moves.count(), 0);
    rig.rasteriser.openGate->open();
    QTRY_VERIFY(!model.isLoading());
    // With the pages known the step asks for a move, so the count of 0 above came from the loading
    // and not from a deaf spy.
    model._nextPage();
    QCOMPARE(moves.count(), 1);
}

void TestViewerModel::failedRenderIsRetriedAndNoImageIsKept()
{
    ViewerRig rig;
    auto &outcomes = rig.rasteriser.files[QStringLiteral("redacted.pdf")].outcomes;
    // failOnce fails the first render and then delivers. none ends without an image, which the
    // model treats differently from a failure.
    outcomes[0] = FakeRasteriser::Outcome::failOnce;
    outcomes[1] = FakeRasteriser::Outcome::none;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));

    QVERIFY(!await(model._renderPage(0)));
    QCOMPARE(model.pageSlot(0), DocumentViewerModel::Slot::failed);
    const std::optional<RenderedImage> again = await(model._renderPage(0));
    QVERIFY(again);
    QCOMPARE(again->jpeg, FakeRasteriser::bytesFor("redacted.pdf", 0));
    QCOMPARE(model.pageSlot(0), DocumentViewerModel::Slot::image);

    // That there is no image is remembered, so the second call does not reach the rasteriser. A
    // failure is not remembered, which is why page 0 could succeed on its second try.
    QVERIFY(!await(model._renderPage(1)));
    QVERIFY(!await(model._renderPage(1)));
    QCOMPARE(model.pageSlot(1), DocumentViewerModel::Slot::failed);
    // Page 0 twice (the failure is tried again), page 1 once (no image is kept).
    QCOMPARE(rig.rasteriser.renders.size(), 3);

    // outcomes refers into the fake, so this takes effect after the open. Two failed thumbnails
    // add two renders, 3 to 5: thumbnails are tried again after a failure, as pages are.
    outcomes[2] = FakeRasteriser::Outcome::fail;
    QVERIFY(!await(model._renderThumb(2)));
    QVERIFY(!await(model._renderThumb(2)));
    QCOMPARE(model.thumbSlot(2), DocumentViewerModel::Slot::failed);
    QCOMPARE(rig.rasteriser.renders.size(), 5);
}

// Holds a render of the redacted file until the viewer has switched to the original, then lets it
// finish. Both files have a page 0, so a result stored by page number alone would show the wrong
// file's page; the switch raises the generation, which marks the older render as out of date.
void TestViewerModel::staleRenderLandsNowhere()
{
    ViewerRig rig;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    rig.rasteriser.renderGate = std::make_shared<Latch>();
    model.requestPage(0);
    QCOMPARE(model.pageSlot(0), DocumentViewerModel::Slot::pending);
    const int before = model.generation();
    // The latch is kept here and taken off the fake, so that renders of the original are not held
    // while the first one still waits.
    std::shared_ptr<Latch> oldGate = rig.rasteriser.renderGate;
    rig.rasteriser.renderGate.reset();
    rig.prompter.confirmAnswers = {true};
    await(model._switchToOriginal());
    QVERIFY(model.generation() > before);
    oldGate->open();
    QTest::qWait(20);
    // The original's page 0 is not in the cache: the redacted file's render did not land there.
    QVERIFY(!model.pageImage(0));
    const std::optional<RenderedImage> fresh = await(model._renderPage(0));
    QCOMPARE(fresh->jpeg, FakeRasteriser::bytesFor("original.pdf", 0));
}

void TestViewerModel::renderAfterTheViewerWentLandsNowhere()
{
    ViewerRig rig;
    DocumentViewerModel &model = rig.open(rig.world.add(EntryState::redacted));
    rig.rasteriser.renderGate = std::make_shared<Latch>();
    model.requestPage(1);
    // Destroys the model while its render is held, so the reference above must not be used again.
    // With no model left to ask, the test is that the late result does no harm.
    rig.model.reset();
    rig.rasteriser.renderGate->open();
    QTest::qWait(20);
    QCOMPARE(rig.rasteriser.renders.size(), 1);
}

void TestViewerModel::renameTrimsAndIgnoresBlanks()
{
    ViewerRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted, QStringLiteral("Old"));
    DocumentViewerModel &model = rig.open(entry);
    // The answers are taken in order, one for each rename: blanks, a cancel, then a title with
    // spaces around it. The first two must leave the title alone.
    rig.prompter.textAnswers = {QStringLiteral("   "), std::nullopt, QStringLiteral("  New title ")};
    await(model._renameDocument());
    await(model._renameDocument());
    QCOMPARE(model.document().title, QStringLiteral("Old"));
    await(model._renameDocument());
    QCOMPARE(model.document().title, QStringLiteral("New title"));
    // The title has to reach the library as well as the viewer's own document, or the list would
    // go on showing the old one.
    QCOMPARE(rig.world.find(entry->id)->title, QStringLiteral("New title"));
    QCOMPARE(rig.prompter.initialTexts.last(), QStringLiteral("Old"));
}

void TestViewerModel::deleteOfTheActiveEntryIsRefused()
{
    ViewerRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted);
    rig.world.library->setActiveDocumentId(entry->id);
    // Read before the viewer opens, so the comparison at the end covers the opening as well as the
    // refused delete: neither may change the index.
    const QByteArray index = rig.world.fixture.readIndex();
    DocumentViewerModel &model = rig.open(entry);
    rig.prompter.confirmAnswers = {true};
    await(model._deleteDocument());
    QVERIFY(rig.prompter.asked.isEmpty());
    QCOMPARE(rig.snackBars.clears, 1);
    QCOMPARE(rig.snackBars.texts(), QStringList{DocumentViewerModel::activeDeleteText});
    QCOMPARE(rig.snackBars.shown.first().duration, std::chrono::milliseconds(4000));
    QVERIFY(rig.snackBars.shown.first().floating);
    QCOMPARE(rig.navigator.pops, 0);
    QVERIFY(rig.world.find(entry->id));
    QCOMPARE(rig.world.fixture.readIndex(), index);
}

void TestViewerModel::deleteOfAnotherEntryClosesTheViewer()
{
    ViewerRig rig;
    const LibraryService::Entry active = rig.world.add(EntryState::redacted, QStringLiteral("Open one"));
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted, QStringLiteral("Gone"));
    rig.world.library->setActiveDocumentId(active->id);
    DocumentViewerModel &model = rig.open(entry);
    await(model._deleteDocument());
    QCOMPARE(rig.navigator.pops, 0);
    QVERIFY(rig.world.find(entry->id));
    rig.prompter.confirmAnswers = {true};
    await(model._deleteDocument());
    QCOMPARE(rig.prompter.bodies.last(),
             QStringLiteral("Delete \"Gone\" and all associated files?\nThis cannot be undone."));
    // The viewer closes once the delete has gone through; a delete that was refused above, or that
    // fails as in the next test, leaves it open.
    QCOMPARE(rig.navigator.pops, 1);
    QVERIFY(!rig.world.find(entry->id));
}

void TestViewerModel::libraryFailureIsReportedOnceAndStateKept()
{
    ViewerRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted, QStringLiteral("Kept"));
    DocumentViewerModel &model = rig.open(entry);
    // Set after the entry was added and opened, so the rename and the delete below are what run
    // into it. Each logs one line, which makes 2, and the loaded pages stay in view without an
    // error.
    rig.world.fixture.fileSystem.failRename = true;
    ShellLog log;
    rig.prompter.textAnswers = {QStringLiteral("Other")};
    await(model._renameDocument());
    rig.prompter.confirmAnswers = {true};
    await(model._deleteDocument());
    QCOMPARE(log.countStartingWith(QStringLiteral("FATAL ERROR:")), 2);
    QCOMPARE(rig.navigator.pops, 0);
    QVERIFY(!model.error());
    QCOMPARE(model.totalPages(), 3);
}

// The functions run while the table is built, so formats() just compares two strings. A 12-hour
// clock has no hour 0: 0:05 becomes 12:05 AM, 12:00 keeps its 12 and turns PM, and 13:09 becomes
// 1:09 PM.
void TestViewerModel::formats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just after midnight is 12 AM") << LibraryListModel::_formatTime(QTime(0, 5)) << "12:05 AM";
    QTest::newRow("noon is 12 PM") << LibraryListModel::_formatTime(QTime(12, 0)) << "12:00 PM";
    QTest::newRow("afternoon drops 12 without a leading zero") << LibraryListModel::_formatTime(QTime(13, 9)) << "1:09 PM";
    // A month outside 1 to 12 is pulled to the nearer end, 0 to Jan and 13 to Dec, so a bad number
    // still gives a name.
    QTest::newRow("month below 1 reads as January") << LibraryListModel::_monthName(0) << "Jan";
    QTest::newRow("month above 12 reads as December") << LibraryListModel::_monthName(13) << "Dec";
    QTest::newRow("list date line")
        << LibraryListModel::dateLine(QDateTime(QDate(2026, 3, 7), QTime(15, 5))) << "Mar 7, 2026 • 3:05 PM";
    QTest::newRow("viewer date") << DocumentViewerModel::_formatDate(QDateTime(QDate(2026, 3, 5), QTime(15, 7)))
                                 << "Mar 5, 2026 3:07 PM";
}

void TestViewerModel::formats()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}
