/*
 * Drives the export flow through a Rig and checks what it leaves behind: PDF calls, log text,
 * library records, messages and files. A test seeds rectangles with detect or addDrawnRect, queues
 * dialog answers and failures, runs the redacted or raw export, then reads what the rig's
 * services, dialogs and ports recorded. Answers, settings and expected warnings must be in place
 * before the run, because the run consumes them. Where the files themselves matter,
 * useRealServices is called before the export, and some tests put the library or the output on a
 * small disk to make writing fail.
 */
#include "tst_export_run.h"

#include "export_fixture.h"
#include "redactions.h"
#include "small_disk.h"
#include "workspace/export/export_texts.h"

#include <QDir>
#include <QTimeZone>

#include <poppler-qt6.h>

using namespace extest;

namespace {

// Three tests compare the complete notices list with this text, so a changed wording or an
// additional notice fails them.
const QString kLogMissing = QStringLiteral("The redaction log (.csv) could not be written, so only the PDF is offered.");

} // namespace

// Calls _exportPages directly, with no dialog and no PDF build, so the order, angles and counts
// are checked before anything is written.
void ExportRunTest::listsTakeEngineThenDrawnRectangles()
{
    Rig rig(2);
    const PageRect turned{100, 100, 200, 130};
    OcrElement word;
    word.text = QStringLiteral("value");
    word.rect = turned;
    // This word has the same rectangle as the second detected one, which is how that redaction
    // comes to have angle 0.25. The first detected and the drawn rectangle match no word and stay
    // at 0.0.
    word.angle = 0.25;
    QList<Page> pages = rig.bridge().pages();
    QCOMPARE(pages.size(), 2);
    pages[0].words = {word};
    pages[1].words = {};
    // The list edited above is a local copy, so the words reach the flow only once it is set back.
    rig.bridge().setPages(pages);
    rig.detect(0, {{10, 10, 50, 30}, turned});
    rig.canvas(0).addDrawnRect({300, 300, 340, 320});

    // Index 5 does not exist in a two-page rig. It still gets an entry, with an empty image path,
    // no redactions and a count of 0, so results stay aligned with the requested indexes.
    const QList<ExportPage> lists = rig.flow->_exportPages({0, 5});
    QCOMPARE(lists[0].page.imagePath, rig.workspace->imagePaths()[0]);
    QCOMPARE(lists[1].page.imagePath, QString());
    QCOMPARE(rectsOf(lists[0].redactions), (QList<PageRect>{{10, 10, 50, 30}, turned, {300, 300, 340, 320}}));
    QCOMPARE(anglesOf(lists[0].redactions), (QList<double>{0.0, 0.25, 0.0}));
    QVERIFY(lists[1].redactions.isEmpty());
    QCOMPARE(lists[0].expectedCount, 3);
    QCOMPARE(lists[1].expectedCount, 0);
    // A drawn rectangle is stored as a box too, and both its category and its source must read
    // "manual".
    QCOMPARE(rig.boxAt(0, {300, 300, 340, 320})->category, QStringLiteral("manual"));
    QCOMPARE(rig.boxAt(0, {300, 300, 340, 320})->source, QStringLiteral("manual"));
}

// The expected count passed with each page has to equal the rectangles painted on it: page 1 has
// three detected less one removed, so 2, and page 2 has one drawn, so 1.
void ExportRunTest::expectedCountsArePaintedCounts()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}, {60, 10, 90, 30}});
    rig.canvas(0).removeAiRect({60, 10, 90, 30});
    // Detecting again after the removal shows that a later detection adds its rectangle without
    // bringing the removed one back.
    rig.detect(0, {{100, 10, 140, 30}});
    rig.canvas(1).addDrawnRect({5, 5, 40, 40});
    rig.dialogs->answers = {true}; // the removal
    rig.exportRedacted();
    // The size is checked before first() is used, since first() on an empty list is not allowed.
    QCOMPARE(rig.services.pdfCalls.size(), 1);
    // Page 1 paints the two detected rectangles it shows black, not the removed one.
    QCOMPARE(rig.services.pdfCalls.first().expected(), (QList<int>{2, 1}));
    QCOMPARE(rig.services.pdfCalls.first().rects()[0], (QList<PageRect>{{10, 10, 50, 30}, {100, 10, 140, 30}}));
}

// Clearing goes through the store and not the canvas, so the test covers the path by which a store
// change reaches what is painted and then what is exported.
void ExportRunTest::storeForgettingAPageTakesItsBarsOffTheCanvas()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}});
    rig.detect(1, {{10, 10, 50, 30}});
    // The store clears the page: the canvas no longer paints the rectangle black, so the page
    // is written as it shows.
    rig.bridge().store().clearPage(1);
    QVERIFY(rig.canvas(1).blackouts().isEmpty());
    rig.dialogs->answers = {true}; // "Page 2: all redactions cleared."
    rig.exportRedacted();
    QCOMPARE(rig.services.pdfCalls.size(), 1);
    // The cleared page keeps its place as an empty list, so rectangles and expected counts still
    // line up by page: {1, 0}.
    QCOMPARE(rig.services.pdfCalls.first().rects(), (QList<QList<PageRect>>{{{10, 10, 50, 30}}, {}}));
    QCOMPARE(rig.services.pdfCalls.first().expected(), (QList<int>{1, 0}));
}

// Holds the PDF build open to see the exporting state, then lets it fail and checks that flag,
// dialog, path, library and output are all back to nothing.
void ExportRunTest::failurePathClosesEverything()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}});
    // The text has two lines because the message to the user must stop at the first; "more" must
    // not appear in it.
    rig.services.pdfFailure = QStringLiteral("Failed to prepare page 2: cannot read the page image\nmore");
    // Qt Test fails a test whose expected message never arrives, so this both silences the warning
    // and proves it was logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export error: Failed to prepare page 2")));
    bool exportingDuringBuild = false;
    // The gate has to be set before the run starts, or the build could finish before the state in
    // the middle is sampled.
    rig.services.pdfGate = std::make_shared<Latch>();
    auto running = rig.flow->_exportRedactedPdf();
    // Keeps the event loop turning until the build has been called; only then is the run known to
    // be waiting at the gate.
    QTRY_COMPARE(rig.services.pdfCalls.size(), 1);
    // Stored now and asserted after the await: a failed QVERIFY returns at once, which here would
    // leave the gate shut and the run unfinished.
    exportingDuringBuild = rig.workspace->isExporting() && *rig.dialogs->progressOpen;
    rig.services.pdfGate->open();
    test::await(std::move(running));
    QVERIFY(exportingDuringBuild);
    QCOMPARE(rig.lastSnack(), QStringLiteral("Export failed: Failed to prepare page 2: cannot read the page image"));
    QVERIFY(!rig.workspace->isExporting());
    QVERIFY(!*rig.dialogs->progressOpen);
    QVERIFY(!rig.workspace->lastExportPath());
    QVERIFY(rig.services.library.isEmpty());
    QVERIFY(rig.dialogs->handOvers.isEmpty());
    QVERIFY(rig.documents().isEmpty());
}

void ExportRunTest::progressTextFollowsThePages()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}});
    rig.exportRedacted();
    // Compares the full sequence, so a skipped, repeated or reordered text fails. Page 2 is
    // announced although it has no redaction.
    QCOMPARE(*rig.dialogs->texts, (QStringList{QStringLiteral("Preparing export…"), QStringLiteral("Exporting page 1 of 2…"),
                                               QStringLiteral("Exporting page 2 of 2…")}));
    // Closed before the hand-over sheet opened.
    QCOMPARE(rig.dialogs->opened.last(), QStringLiteral("handOver"));
    QVERIFY(!*rig.dialogs->progressOpen);
}

// Sets up things a redacted export would react to, an unfinished run and a warning, and checks
// that the raw export asks nothing, records nothing in the library and still shares its PDF.
void ExportRunTest::rawExportSkipsEngineLogAndLibrary()
{
    Rig rig(2, false);
    rig.bridge().setPages(test::pagesOf({QStringLiteral("a"), QStringLiteral("b")}));
    rig.bridge().beginRedactAllRun(); // unfinished pages the raw export never asks about
    rig.bridge().passState().completenessWarnings.append(QStringLiteral("⚠ ignored"));
    rig.canvas(0).addDrawnRect({5, 5, 40, 40});
    rig.dialogs->choice = HandOverChoice::share;
    rig.exportRaw();
    QCOMPARE(rig.askedTitles(), QStringList());
    QCOMPARE(rig.services.pdfCalls.size(), 1);
    QCOMPARE(rig.services.pdfCalls.first().rects()[0], (QList<PageRect>{{5, 5, 40, 40}}));
    // The PDF is the one file in the folder, which shows that no log was written beside it.
    QCOMPARE(rig.documents(), QStringList{rig.services.outputName});
    QVERIFY(rig.services.library.isEmpty());
    QCOMPARE(rig.workspace->lastExportPath(), rig.path(QStringLiteral("Documents/")) + rig.services.outputName);
    // The outer list holds one entry per share and the inner one its files, so this means one
    // share of one PDF.
    QCOMPARE(rig.sharer->shared, (QList<QStringList>{{*rig.workspace->lastExportPath()}}));
    QVERIFY(!rig.workspace->isExporting());
}

// Here no page text is set on the bridge, and the raw export asks "Manual Redactions Only" before
// it starts; the queued answer lets it go on to the failure.
void ExportRunTest::rawFailureNamesFirstLine()
{
    Rig rig(1, false);
    rig.canvas(0).addDrawnRect({5, 5, 40, 40});
    rig.services.pdfFailure = QStringLiteral("Cannot write the PDF file: disk full\nsecond line");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Raw export error: ")));
    rig.dialogs->answers = {true};
    rig.exportRaw();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Manual Redactions Only")});
    QCOMPARE(rig.lastSnack(), QStringLiteral("Export failed: Cannot write the PDF file: disk full"));
    QVERIFY(!rig.workspace->isExporting());
}

// In the expected calls %1 stands for the document id, which exists only once the test has built
// its rig. The last digit of an update is 1 for an unredacted copy and 0 otherwise.
void ExportRunTest::libraryRecord_data()
{
    QTest::addColumn<bool>("unredacted");
    QTest::addColumn<bool>("deleteSetting");
    QTest::addColumn<bool>("recordFails");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("failed");
    QTest::newRow("redacted, setting on: record then delete")
        << false << true << false << QStringList{QStringLiteral("update:%1:0"), QStringLiteral("delete:%1")} << false;
    QTest::newRow("redacted, setting off: record only") << false << false << false << QStringList{QStringLiteral("update:%1:0")}
                                                        << false;
    QTest::newRow("unredacted copy, setting on: recorded unredacted, original kept")
        << true << true << false << QStringList{QStringLiteral("update:%1:1")} << false;
    // Deleting is switched on here, so the absent delete call shows that the original is left
    // alone when the record fails.
    QTest::newRow("failing record: no delete, export fails")
        << false << true << true << QStringList{QStringLiteral("update:%1:0")} << true;
}

void ExportRunTest::libraryRecord()
{
    QFETCH(bool, unredacted);
    QFETCH(bool, deleteSetting);
    QFETCH(bool, recordFails);
    QFETCH(QStringList, calls);
    QFETCH(bool, failed);
    Rig rig(1);
    const QString id = rig.workspace->libraryDocumentId().value_or(QString());
    // Stops on a missing id, which would otherwise be filled into the expected calls as empty
    // text.
    QVERIFY(!id.isEmpty());
    test::await(rig.settings->setDeleteOriginalAfterExport(deleteSetting));
    // With no rectangle detected the export is an unredacted copy, which is what that row needs.
    if (!unredacted)
        rig.detect(0, {{10, 10, 50, 30}});
    rig.dialogs->answers = {true};
    rig.services.updateFails = recordFails;
    // Registered for the failing row alone, because in the other rows the message never comes and
    // waiting for it would fail them.
    if (failed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export error: index write refused")));
    rig.exportRedacted();
    // QFETCH gives a local copy of the row's list, so filling in the id changes nothing in the
    // test data.
    for (QString &call : calls)
        call = call.arg(id);
    QCOMPARE(rig.services.library, calls);
    QCOMPARE(rig.services.pdfCalls.first().unredactedCopy, unredacted);
    QCOMPARE(rig.ports.snacks.contains(QStringLiteral("Export failed: index write refused")), failed);
    QCOMPARE(rig.dialogs->handOvers.size(), failed ? 0 : 1);
    // Written before the failure, so they stay.
    QVERIFY(rig.workspace->lastExportPath());
    QVERIFY(!rig.workspace->isExporting());
}

void ExportRunTest::logBesideThePdf()
{
    Rig rig(2);
    // The offset is in seconds: -12600 is three and a half hours behind UTC, so the log must print
    // -03:30. This covers both the minus sign and an offset that is not a whole hour.
    rig.clock.current = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone(-12600));
    rig.detect(0, {{10, 10, 50, 30}}, QStringLiteral("ssn"));
    rig.canvas(1).addDrawnRect({20, 40, 60, 80});
    rig.exportRedacted();
    const QString pdf = *rig.workspace->lastExportPath();
    // The log takes its stamp from the PDF's name and not from the clock, which was set to March
    // above; the clock shows up in the "Exported" line instead.
    const QString log = rig.path(QStringLiteral("Documents/redacted_20260102-030405-doc_redaction_log.csv"));
    QCOMPARE(rig.documents(), (QStringList{QFileInfo(pdf).fileName(), QFileInfo(log).fileName()}));
    const QString text = QString::fromUtf8(readAll(log));
    QVERIFY(text.contains(QStringLiteral("# File: page1.png\n")));
    QVERIFY(text.contains(QStringLiteral("# Exported: 2026-03-05T14:07:09-03:30\n")));
    const QSizeF size = rig.workspace->pages().value(0).pixelSize;
    // Guards the division below against a page whose size is not known.
    QVERIFY(size.width() > 1);
    // The log gives the left edge as a percentage of the page width: on a page 400 wide, 10 would
    // be 2.5 percent. Using the service's own formatter keeps the rounding the same on both sides.
    QVERIFY(text.contains(QStringLiteral("\n1,SSN,Auto-detected,%1,").arg(ExportService::_formatPercent(10 / size.width() * 100))));
    QVERIFY(text.contains(QStringLiteral("\n2,Manual,Manual box,")));
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
}

void ExportRunTest::logCountsAnUntaggedBlackOutAsUnclassified()
{
    Rig rig(1);
    rig.detect(0, {{10, 10, 50, 30}, {60, 10, 90, 30}}, QStringLiteral("ssn"));
    // The store keeps the bars but no longer knows what they were found as.
    rig.bridge().store().forgetTags();
    rig.canvas(0).addDrawnRect({20, 40, 60, 80});
    rig.exportRedacted();
    const QString text = QString::fromUtf8(
        readAll(rig.path(QStringLiteral("Documents/redacted_20260102-030405-doc_redaction_log.csv"))));
    // The two detected bars lose their category but not their place in the total: 1 manual and 2
    // unclassified make 3.
    QVERIFY2(text.contains(QStringLiteral("\n# Total redactions: 3\n# Manual: 1, Unclassified: 2\n")), qPrintable(text));
    // The rows still say "Auto-detected", so the source survives when the category is lost. The
    // leading newline ties the match to the start of a row.
    QCOMPARE(text.count(QStringLiteral("\n1,Unclassified,Auto-detected,")), 2);
    QCOMPARE(text.count(QStringLiteral("\n1,Manual,Manual box,")), 1);
}

// A log that cannot be written must cost the user the log and nothing else: the PDF is still
// recorded, offered and saved, and a notice tells what is missing.
void ExportRunTest::failedLogLeavesTheExportGoing()
{
    Rig rig(1);
    rig.detect(0, {{10, 10, 50, 30}});
    // A folder where the log would go: it cannot be written.
    QVERIFY(QDir().mkpath(rig.path(QStringLiteral("Documents/redacted_20260102-030405-doc_redaction_log.csv"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CSV log generation failed: ")));
    // With the log switched on, the false offerCsvLog below cannot be put down to the setting.
    test::await(rig.settings->setIncludeCsvLog(true));
    rig.dialogs->choice = HandOverChoice::save;
    rig.dialogs->saveAnswers = {rig.path(QStringLiteral("contract.pdf"))};
    rig.exportRedacted();
    QVERIFY(rig.workspace->lastExportPath());
    QCOMPARE(rig.services.library.size(), 1);
    QCOMPARE(rig.dialogs->saves.size(), 1);
    QCOMPARE(rig.lastSnack(), QStringLiteral("Saved to contract.pdf"));
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
    QVERIFY(!rig.dialogs->handOvers.first().offerCsvLog);
    QCOMPARE(rig.dialogs->handOvers.first().notices, QStringList{kLogMissing});
}

// The pages are zero-based indexes, while the notice speaks of counts, here 1 of 3.
void ExportRunTest::originalGoesOnlyWithEveryPage_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<bool>("originalKept");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("every page exported: the original goes") << QList<int>{0, 1, 2} << false << QStringList{};
    QTest::newRow("one page of three: the original stays, and the user is told")
        << QList<int>{1} << true
        << QStringList{QStringLiteral("The original was kept in the Library: this export holds 1 of its 3 pages.")};
}

void ExportRunTest::originalGoesOnlyWithEveryPage()
{
    QFETCH(QList<int>, pages);
    QFETCH(bool, originalKept);
    QFETCH(QStringList, notices);
    Rig rig(3);
    rig.useRealServices();
    test::await(rig.settings->setDeleteOriginalAfterExport(true));
    rig.detect(0, {{10, 10, 50, 30}});
    rig.dialogs->answers = {true};
    // Both rows choose pages explicitly, so the full row shows that listing every page has the
    // same effect on the original as picking all.
    rig.dialogs->pickAll = false;
    rig.dialogs->pages = pages;
    rig.exportRedacted();
    QVERIFY(rig.workspace->lastExportPath());
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
    QCOMPARE(rig.dialogs->handOvers.first().notices, notices);

    // What the index says, read back by a fresh service, matches the files in the folder.
    LibraryService reread(rig.library->rootPath().value_or(QString()));
    test::await(reread.init());
    QCOMPARE(reread.documents().size(), 1);
    const LibraryDocument &entry = *reread.documents().first();
    QCOMPARE(reread.hasOriginal(entry), originalKept);
    // The status follows the original: "exported" once it is gone, "redacted" while it is still
    // there.
    QCOMPARE(entry.status, originalKept ? DocumentStatus::redacted : DocumentStatus::exported);
    // A PDF that cannot be loaded counts as 0 pages, so a missing or broken file fails the
    // comparison and does not crash the test.
    const auto pagesOf = [&reread](const QString &relative) {
        const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(reread.resolve(relative));
        return pdf ? pdf->numPages() : 0;
    };
    QCOMPARE(pagesOf(*entry.redactedFilePath), int(pages.size()));
    // The page count describes the document and not the export: with one page exported it is still
    // the original's 3. When the original is gone, the export itself has 3.
    QCOMPARE(entry.pageCount, originalKept ? pagesOf(entry.originalFilePath) : int(pages.size()));
    QCOMPARE(entry.pageCount, 3);
}

void ExportRunTest::logTooLongToNameIsNotOffered_data()
{
    QTest::addColumn<bool>("share");
    QTest::newRow("Save As offers the PDF alone") << false;
    QTest::newRow("Share hands the PDF alone") << true;
}

void ExportRunTest::logTooLongToNameIsNotOffered()
{
    QFETCH(bool, share);
    const HandOverChoice choice = share ? HandOverChoice::share : HandOverChoice::save;
    // 220 bytes: "redacted_<stamp>-<name>.pdf" fits a file name's 255, "…_redaction_log.csv" does not.
    Rig rig(0, false);
    // With a 15-character stamp the PDF name is 9 + 15 + 1 + 220 + 4 = 249 bytes. The log suffix
    // is 18 bytes long and makes 263, over the limit of 255.
    rig.ports.pick = {writeNoisePng(rig.path(QString(220, u'n') + QStringLiteral(".png")))};
    rig.open();
    rig.scan();
    rig.useRealServices();
    test::await(rig.settings->setIncludeCsvLog(true));
    rig.detect(0, {{10, 10, 50, 30}});
    rig.dialogs->choice = choice;
    // A second answer is ready for the log, so the single save counted below means the log was not
    // asked about, not that answers ran out.
    rig.dialogs->saveAnswers = {rig.path(QStringLiteral("contract.pdf")), rig.path(QStringLiteral("contract.csv"))};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CSV log generation failed: ")));
    rig.exportRedacted();

    const std::optional<QString> pdf = rig.workspace->lastExportPath();
    QVERIFY(pdf && QFileInfo::exists(*pdf));
    QCOMPARE(rig.documents(), QStringList{QFileInfo(*pdf).fileName()});
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
    QVERIFY(!rig.dialogs->handOvers.first().offerCsvLog);
    QCOMPARE(rig.dialogs->handOvers.first().notices, QStringList{kLogMissing});
    if (choice == HandOverChoice::save) {
        QCOMPARE(rig.dialogs->saves.size(), 1);
        QCOMPARE(rig.lastSnack(), QStringLiteral("Saved to contract.pdf"));
    } else {
        QCOMPARE(rig.sharer->shared, QList<QStringList>{QStringList{*pdf}});
    }
}

// Only the library lies on the full disk. The scan must report that the document was not stored,
// and the export must still deliver its PDF with a notice.
void ExportRunTest::fullLibraryDiskIsToldAtScanAndExport()
{
    quendral::test::SmallDisk disk(1 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    Rig rig(1, false, disk.filePath(QStringLiteral("library")));
    // The disk is filled after the rig is built and before the scan, so it is the scan's attempt
    // to store the document that runs out of space.
    QVERIFY(disk.fillLeaving(0));
    test::await(rig.workspace->_runAiShield());
    QVERIFY(!rig.workspace->libraryDocumentId());
    QVERIFY(rig.library->documents().isEmpty());
    QVERIFY(rig.ports.snacks.contains(QStringLiteral(
        "This document could not be saved to the Library; its export will not appear there either.")));

    rig.detect(0, {{10, 10, 50, 30}});
    rig.exportRedacted();
    QVERIFY(rig.workspace->lastExportPath());
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
    QCOMPARE(rig.dialogs->handOvers.first().notices,
             QStringList{QStringLiteral("This export is not in the Library: the document could not be saved there.")});
}

void ExportRunTest::diskWithRoomForThePdfOnlySaysTheLogIsMissing()
{
    quendral::test::SmallDisk disk(16 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    Rig rig(1);
    // Enough black-outs for a log of many disk pages, beside a PDF of a few hundred kilobytes.
    QList<PageRect> rects;
    // Lays out 40 columns and 50 rows in steps of 12, so squares of 8 never touch and each stays a
    // row of its own in the log. Number 41, for example, is column 1 of row 1, at (22, 22).
    for (int i = 0; i < 2000; ++i)
        rects.append(PageRect::fromXywh(10 + (i % 40) * 12, 10 + (i / 40) * 12, 8, 8));
    rig.detect(0, rects);
    test::await(rig.settings->setIncludeCsvLog(true));
    rig.services.outputFolder = disk.path();
    rig.useRealServices();
    rig.dialogs->choice = HandOverChoice::save;

    // Once with room for both, to learn how much the PDF needs.
    rig.dialogs->saveAnswers = {rig.path(QStringLiteral("first.pdf")), rig.path(QStringLiteral("first.csv"))};
    rig.exportRedacted();
    const std::optional<QString> first = rig.workspace->lastExportPath();
    QVERIFY(first && QFileInfo::exists(*first));
    const QString log = export_text::redactionLogPath(*first);
    const qint64 pdfBytes = QFileInfo(*first).size();
    const qint64 logBytes = QFileInfo(log).size();
    // The log has to be far larger than the 8 KiB left over in the second run, or it might fit and
    // the failure would not happen.
    QVERIFY2(logBytes > 64 * 1024, qPrintable(QString::number(logBytes)));
    // Both files go, so that the space they took is counted as free when the disk is filled again.
    QVERIFY(QFile::remove(*first) && QFile::remove(log));

    // Then with room for the PDF and two pages to spare: the log cannot follow it.
    constexpr qint64 page = 4096;
    // Rounds the PDF up to whole pages and adds two: 300000 bytes need 74 pages, 303104 bytes, and
    // 311296 are left free.
    QVERIFY(disk.fillLeaving((pdfBytes + page - 1) / page * page + 2 * page));
    // The first run's hand-overs and saves are dropped so that the counts below speak of the
    // second run alone.
    rig.dialogs->handOvers.clear();
    rig.dialogs->saves.clear();
    rig.dialogs->saveAnswers = {rig.path(QStringLiteral("contract.pdf")), rig.path(QStringLiteral("contract.csv"))};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CSV log generation failed: ")));
    rig.exportRedacted();

    const std::optional<QString> pdf = rig.workspace->lastExportPath();
    QVERIFY(pdf && QFileInfo::exists(*pdf));
    // The same size as in the first run shows that the PDF was written in full and not cut off by
    // the small disk.
    QCOMPARE(QFileInfo(*pdf).size(), pdfBytes);
    QVERIFY(!QFileInfo::exists(export_text::redactionLogPath(*pdf)));
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
    QVERIFY(!rig.dialogs->handOvers.first().offerCsvLog);
    QCOMPARE(rig.dialogs->handOvers.first().notices, QStringList{kLogMissing});
    // Save As offers the PDF alone.
    QCOMPARE(rig.dialogs->saves.size(), 1);
    QVERIFY(QFileInfo::exists(rig.path(QStringLiteral("contract.pdf"))));
    QVERIFY(!QFileInfo::exists(rig.path(QStringLiteral("contract.csv"))));
}

// Compares a partial with a complete export: leaving the document must ask while some redacted
// pages are in no export, and have nothing to ask about once all are.
void ExportRunTest::exportOfSomePagesLeavesTheOthersUnexported()
{
    // Three pages with a black-out each, exported on the real service into the real library.
    const auto exportOf = [](Rig &rig, std::optional<QList<int>> pages) {
        for (int page = 0; page < 3; ++page)
            rig.detect(page, {{10, 10, 50, 30}});
        rig.useRealServices();
        // No list means every page; a list switches the picker to just those indexes.
        rig.dialogs->pickAll = !pages;
        rig.dialogs->pages = pages;
        rig.exportRedacted();
        QVERIFY(rig.workspace->lastExportPath());
    };
    Rig rig(3);
    exportOf(rig, QList<int>{0});
    // No model serves here: the page sheet does not claim on-device AI.
    QCOMPARE(rig.dialogs->onDeviceAi, std::optional<bool>(false));
    // Counts the pages in the export, not those with redactions: all three have one, but a single
    // page was exported.
    QCOMPARE(rig.library->documents().first()->redactedPageCount, std::optional<int>(1));
    // Pages 2 and 3 are in no export: leaving asks first.
    QVERIFY(rig.workspace->hasUnexportedWork());
    test::await(rig.workspace->_leaveDocument());
    QCOMPARE(rig.ports.prompts, QStringList{QStringLiteral("Discard Review?")});

    // A long review names a few of its pages and how many more.
    Rig eight(8);
    for (int page = 0; page < 8; ++page)
        eight.detect(page, {{10, 10, 50, 30}});
    eight.useRealServices();
    eight.dialogs->pickAll = false;
    eight.dialogs->pages = QList<int>{0};
    eight.exportRedacted();
    test::await(eight.workspace->_leaveDocument());
    QCOMPARE(eight.ports.confirmBodies.size(), 1);
    const QString asked = eight.ports.confirmBodies.first();
    // Page 1 was exported, so 2 to 8 remain, seven pages. The first three are named and the other
    // four are given as a number.
    QVERIFY2(asked.contains(QStringLiteral("those on pages 2, 3, 4 and 4 more have not")), qPrintable(asked));

    // An export of every page leaves nothing to ask about.
    Rig whole(3);
    exportOf(whole, std::nullopt);
    QCOMPARE(whole.library->documents().first()->redactedPageCount, std::optional<int>(3));
    QVERIFY(!whole.workspace->hasUnexportedWork());
}

void ExportRunTest::documentsThatCannotTakeThePdfSayWhy_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("a full disk") << false;
    QTest::newRow("a read-only disk") << true;
}

// Both rows fail in the same step and log the same kind of warning, but the user must be told
// which cause it was.
void ExportRunTest::documentsThatCannotTakeThePdfSayWhy()
{
    QFETCH(bool, readOnly);
    quendral::test::SmallDisk disk(1 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString documents = disk.filePath(QStringLiteral("Documents"));
    // The folder must exist before the disk is filled or made read-only, as it could not be relied
    // on to be created afterwards.
    QVERIFY(QDir().mkpath(documents));
    Rig rig(1);
    rig.detect(0, {{10, 10, 50, 30}});
    rig.services.outputFolder = documents;
    rig.useRealServices();
    QVERIFY(readOnly ? disk.makeReadOnly() : disk.fillLeaving(0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export error: Cannot write the PDF")));
    rig.exportRedacted();
    QCOMPARE(rig.lastSnack(), readOnly ? QStringLiteral("Export failed: Documents cannot be written to.")
                                       : QStringLiteral("Export failed: There is not enough space in Documents."));
    QVERIFY(!rig.workspace->lastExportPath());
    // An empty folder shows that the failed write left no partial PDF behind.
    QVERIFY(QDir(documents).isEmpty());
}
