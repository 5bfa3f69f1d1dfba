/*
 * Checks what the library list shows for a document and what happens when one is shared, deleted
 * or opened, or when the library is cleared. Each test builds its own fakes, queues any prompt
 * answers, awaits one of the model's tasks and then compares what the fakes recorded with what the
 * library holds. Answers must be queued before the task starts, because the await returns when the
 * task is done. Where the changed signal matters, a spy set up before the task counts how often
 * the list would be rebuilt.
 */
#include "tst_list_model.h"

#include "library_world.h"
#include "shell_fakes.h"

#include "await.h"

#include "shell/library/library_colours.h"
#include "shell/library/library_list_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

// The model is given plain pointers to the members above it, so it is declared last: members are
// destroyed in reverse order, and the model goes before what it points at.
struct ListRig {
    LibraryWorld world;
    FakePrompter prompter;
    FakeSnackBars snackBars;
    FakePageStack pages;
    std::shared_ptr<SharerRecord> shared = std::make_shared<SharerRecord>();
    std::unique_ptr<LibraryListModel> model;

    ListRig()
    {
        LibraryListModel::Ports ports;
        ports.library = world.library.get();
        ports.prompter = &prompter;
        ports.snackBars = &snackBars;
        ports.pages = &pages;
        ports.sharer = fakeSharerFactory(shared);
        model = std::make_unique<LibraryListModel>(std::move(ports));
    }
};

} // namespace

void TestListModel::rows_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("pageCount");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("held"); // pages of the redacted PDF; 0: not known
    QTest::newRow("one page is singular") << int(EntryState::notRedacted) << 1 << "1 page" << "Not redacted"
                                          << library_colours::amber << 0;
    QTest::newRow("no pages is plural") << int(EntryState::redacted) << 0 << "0 pages" << "Redacted"
                                        << library_colours::green << 0;
    QTest::newRow("twelve pages") << int(EntryState::exported) << 12 << "12 pages" << "Exported"
                                  << library_colours::indigo << 12;
    // Holding 1 of 3 pages gives "1 of 3 pages", while the row above holds 12 of 12 and shows the
    // plain count. The two-number form is for exports that left pages out.
    QTest::newRow("an export of some pages says how many it holds")
        << int(EntryState::redacted) << 3 << "1 of 3 pages" << "Redacted" << library_colours::green << 1;
    QTest::newRow("a count without a redacted PDF is not shown")
        << int(EntryState::notRedacted) << 3 << "3 pages" << "Not redacted" << library_colours::amber << 1;
}

void TestListModel::rows()
{
    QFETCH(int, state);
    QFETCH(int, pages);
    QFETCH(QString, pageCount);
    QFETCH(QString, chip);
    QFETCH(QColor, colour);
    QFETCH(int, held);
    ListRig rig;
    // The library gets a document of at least one page, even for the row with 0. The wanted count
    // is set on the copy below, so the stored entry stays as it was added.
    const LibraryService::Entry entry = rig.world.add(EntryState(state), QStringLiteral("A"), std::max(1, pages));
    LibraryDocument shown = *entry;
    shown.pageCount = pages;
    if (held > 0)
        shown.redactedPageCount = held;
    const LibraryListModel::Row row = rig.model->row(shown);
    QCOMPARE(row.pageCount, pageCount);
    QCOMPARE(row.chipText, chip);
    QCOMPARE(row.chipColour, colour);
    QVERIFY(row.dateLine.contains(QStringLiteral(" • ")));
    QVERIFY(!row.thumbnailPath.isEmpty());

    // A thumbnail that is gone shows the icon, not an error.
    rig.world.removeFile(entry->thumbnailPath);
    // row() has to look for the file on each call; a path remembered from the first call would
    // fail here.
    QVERIFY(rig.model->row(*entry).thumbnailPath.isEmpty());
}

void TestListModel::share_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("snack");

    QTest::newRow("redacted file present is sent at once")
        << int(EntryState::redacted) << QList<bool>{} << false << "redacted.pdf" << true << "";
    QTest::newRow("exported entry sends its redacted file")
        << int(EntryState::exported) << QList<bool>{} << false << "redacted.pdf" << true << "";
    QTest::newRow("no redacted file asks before the original; Cancel hands over and marks nothing")
        << int(EntryState::notRedacted) << QList<bool>{false} << true << "" << false << "";
    QTest::newRow("Send Anyway hands over the original and marks it")
        << int(EntryState::notRedacted) << QList<bool>{true} << true << "original.pdf" << true << "";
    // There is no fallback to the original: sending it in place of the missing redacted file would
    // give away what was redacted, so nothing is handed over.
    QTest::newRow("missing file gives File not found and is not marked")
        << int(EntryState::redactedMissing) << QList<bool>{} << false << "" << false << "File not found.";
}

void TestListModel::share()
{
    QFETCH(int, state);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, asks);
    QFETCH(QString, handed);
    QFETCH(bool, marked);
    QFETCH(QString, snack);
    ListRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState(state));
    rig.prompter.confirmAnswers.assign(answers.begin(), answers.end());
    QSignalSpy rebuilt(rig.model.get(), &LibraryListModel::changed);
    await(rig.model->_shareDocument(entry));
    QCOMPARE(rig.prompter.asked, asks ? QStringList{"Send Original"} : QStringList());
    QCOMPARE(rig.shared->handed, handed.isEmpty() ? QList<QStringList>() : QList<QStringList>{{handed}});
    // The fake's hand-over closes without saying whether anything was sent: still marked.
    QCOMPARE(rig.world.find(entry->id)->lastSharedAt.has_value(), marked);
    // A share that was marked rebuilds the list once; one that was refused or found no file leaves
    // it alone.
    QCOMPARE(rebuilt.count(), marked ? 1 : 0);
    QCOMPARE(rig.snackBars.texts(), snack.isEmpty() ? QStringList() : QStringList{snack});
}

void TestListModel::shareFailureIsReportedOnce()
{
    ListRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted);
    rig.shared->throws = true;
    // The log has to exist before the share, which is when the line is written. The exception ends
    // inside the model: the await returns normally, with no shared time set and no rebuild.
    ShellLog log;
    QSignalSpy rebuilt(rig.model.get(), &LibraryListModel::changed);
    await(rig.model->_shareDocument(entry));
    QCOMPARE(log.countStartingWith(QStringLiteral("FATAL ERROR:")), 1);
    QVERIFY(!rig.world.find(entry->id)->lastSharedAt);
    QCOMPARE(rebuilt.count(), 0);
}

void TestListModel::deleteGuard()
{
    ListRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted);
    rig.world.library->setActiveDocumentId(entry->id);
    const QByteArray index = rig.world.fixture.readIndex();
    // A yes is waiting although no question may come. If the guard let the call through to the
    // prompt, the delete would go ahead and the index comparison would catch it.
    rig.prompter.confirmAnswers = {true};
    await(rig.model->_deleteDocument(entry));
    QVERIFY(rig.prompter.asked.isEmpty());
    QCOMPARE(rig.snackBars.clears, 1);
    QCOMPARE(rig.snackBars.texts(), QStringList{"Close the document in the Scanner tab before deleting it."});
    QVERIFY(rig.snackBars.shown.first().floating);
    QCOMPARE(rig.world.fixture.readIndex(), index);
    QCOMPARE(rig.model->documents().size(), 1);
}

void TestListModel::deleteAsksAndRemoves()
{
    ListRig rig;
    const LibraryService::Entry active = rig.world.add(EntryState::redacted, QStringLiteral("Open"));
    const LibraryService::Entry entry = rig.world.add(EntryState::notRedacted, QStringLiteral("Old scan"));
    // The guard is about this one entry: another document is active here, and that must not stop
    // the delete.
    rig.world.library->setActiveDocumentId(active->id);
    // No answer is queued yet, which the fake prompter takes as a no, so both entries are still
    // there.
    await(rig.model->_deleteDocument(entry));
    QCOMPARE(rig.model->documents().size(), 2);
    rig.prompter.confirmAnswers = {true};
    await(rig.model->_deleteDocument(entry));
    QCOMPARE(rig.prompter.bodies.last(),
             QStringLiteral("Delete \"Old scan\" and all associated files?\nThis cannot be undone."));
    QCOMPARE(rig.model->documents().size(), 1);
    QVERIFY(!rig.world.find(entry->id));
    QVERIFY(rig.snackBars.shown.isEmpty());
}

void TestListModel::clearAllBlockedThenCounts()
{
    ListRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted);
    rig.world.library->setActiveDocumentId(entry->id);
    rig.prompter.confirmAnswers = {true};
    await(rig.model->_clearAll());
    QVERIFY(rig.prompter.asked.isEmpty());
    QCOMPARE(rig.snackBars.texts(), QStringList{"Close the document in the Scanner tab before clearing the library."});
    QCOMPARE(rig.model->documents().size(), 1);

    rig.world.library->setActiveDocumentId(std::nullopt);
    // Replaces the yes that the blocked call left unused, so this call meets a refusal.
    rig.prompter.confirmAnswers = {false};
    await(rig.model->_clearAll());
    QCOMPARE(rig.prompter.asked, QStringList{"Delete All Documents"});
    QVERIFY(rig.prompter.bodies.last().startsWith(QStringLiteral("Delete all 1 document? This permanently deletes")));
    QCOMPARE(rig.model->documents().size(), 1);
}

void TestListModel::clearAllReportsFolderFailures()
{
    ListRig rig;
    const LibraryService::Entry a = rig.world.add(EntryState::redacted, QStringLiteral("a"));
    const LibraryService::Entry b = rig.world.add(EntryState::redacted, QStringLiteral("b"));
    rig.world.add(EntryState::redacted, QStringLiteral("c"));
    // Removal fails for two of the three ids. The clear has to carry on past the first failure, or
    // the snack bar could not report 2.
    rig.world.fixture.fileSystem.failRemove = {a->id, b->id};
    rig.prompter.confirmAnswers = {true};
    QSignalSpy rebuilt(rig.model.get(), &LibraryListModel::changed);
    await(rig.model->_clearAll());
    QVERIFY(rig.prompter.bodies.last().startsWith(QStringLiteral("Delete all 3 documents?")));
    // One rebuild covers the whole clear, failures included, not one for each document.
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(rig.snackBars.texts(), QStringList{"2 files could not be deleted."});
    QVERIFY(rig.snackBars.shown.first().floating);
}

void TestListModel::openRebuildsWhenTheViewerCloses()
{
    ListRig rig;
    const LibraryService::Entry entry = rig.world.add(EntryState::redacted);
    QSignalSpy rebuilt(rig.model.get(), &LibraryListModel::changed);
    // A rename or delete made in the viewer changes what the list must show, so one visit to the
    // viewer ends in one rebuild.
    await(rig.model->_openDocument(entry));
    QCOMPARE(rig.pages.shown.size(), 1);
    QCOMPARE(rig.pages.shown.first()->id, entry->id);
    QCOMPARE(rebuilt.count(), 1);
}

void TestListModel::refreshInitialisesOnce()
{
    // Built by hand instead of through ListRig, so that the service is one the model itself
    // initialises. The sharer port stays unset because nothing is shared here.
    LibraryFixture fixture;
    std::unique_ptr<LibraryService> library = fixture.makeService();
    FakePrompter prompter;
    FakeSnackBars snackBars;
    FakePageStack pages;
    LibraryListModel::Ports ports;
    ports.library = library.get();
    ports.prompter = &prompter;
    ports.snackBars = &snackBars;
    ports.pages = &pages;
    LibraryListModel model(std::move(ports));
    QSignalSpy rebuilt(&model, &LibraryListModel::changed);
    await(model._ensureInitialized());
    QVERIFY(library->initialized());
    QCOMPARE(rebuilt.count(), 1);
    // The service is already initialised, so this call must not rebuild. _refresh() below rebuilds
    // all the same, which takes the count from 1 to 2.
    await(model._ensureInitialized());
    QCOMPARE(rebuilt.count(), 1);
    await(model._refresh());
    QCOMPARE(rebuilt.count(), 2);
}
