/*
 * Checks the questions an export asks before it writes anything: detection still running or
 * unfinished, failed or poorly read pages, completeness warnings, removed boxes and documents
 * without detected redactions. A typical test sets up a Rig, brings the workspace into the state
 * in question, scripts the dialog answers and exports. It then compares the titles asked and the
 * recorded PDF calls. The order of the questions matters, and
 * negativeAnswerAtEachStepWritesNothing pins it down by refusing at one step after another.
 */
#include "tst_export_checks.h"

#include "channel/decoded_page_images.h"
#include "detection/intent_parser.h"
#include "export_fixture.h"
#include "workspace/export/export_texts.h"

using namespace extest;

void ExportChecksTest::busyEngineShowsOnlyTheSnackBar()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}});
    // Time moves only through advance(), so the command started below stays suspended and the
    // bridge stays busy for as long as the test needs.
    FakeDelay delay;
    rig.bridge().setDelay(&delay);
    auto command = rig.bridge().executeIntent(*parseRedactionIntent(QStringLiteral("Redact all PII")));
    QVERIFY(rig.bridge().busy());

    rig.exportRedacted();
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("Detection is still running — please wait for it to finish.")});
    QVERIFY(rig.dialogs->asked.isEmpty());
    QCOMPARE(rig.dialogs->progressOpened, 0);

    // The command stops with the document; its waits still have to run out.
    bool done = false;
    // Captures nothing: the task moves into the coroutine's frame and the flag comes by reference,
    // so done must outlive it. Errors are swallowed because the closed document may end the
    // command with one; here it matters only that it ends.
    auto settle = [](QCoro::Task<IntentResult> task, bool &flag) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        flag = true;
    };
    auto settling = settle(std::move(command), done);
    rig.workspace->_closeDocument();
    // Awaiting the command directly would hang, as nothing would move the fake time. Up to 500
    // steps of 1 ms each let one wait run out, and processEvents lets the resumed code go on.
    for (int i = 0; i < 500 && !done; ++i) {
        delay.advance(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
    }
    QVERIFY(done);
    test::await(std::move(settling));
    // The delay is declared after the rig and is destroyed before it, so the bridge must let go of
    // it first.
    rig.bridge().setDelay(nullptr);
}

void ExportChecksTest::unfinishedPagesEndTheExport()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}});
    // Begun but not finished, the run leaves both pages open, hence {0, 1} in the expected text;
    // this list counts pages from 0.
    rig.bridge().beginRedactAllRun();
    // Even a yes does not carry the export on: the box has a single OK button and an empty
    // noLabel.
    rig.dialogs->answers = {true};
    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Detection Incomplete")});
    const ExportQuestion &q = rig.dialogs->asked.first();
    QCOMPARE(q.body, export_text::incompleteDetection({0, 1}));
    QCOMPARE(q.icon, DialogIcon::error);
    QCOMPARE(q.yesLabel, QStringLiteral("OK"));
    QVERIFY(q.noLabel.isEmpty());
    QVERIFY(rig.services.pdfCalls.isEmpty());
    QVERIFY(rig.documents().isEmpty());
}

void ExportChecksTest::ocrFailuresWarnFirstThenAsk()
{
    // Opened without a scan, because failingPages must be set before OCR runs.
    Rig rig(3, false);
    rig.failingPages = {2};
    rig.ports.acknowledge_ = false; // the scan's warning closed from outside
    rig.scan();
    QVERIFY(!rig.workspace->ocrFailureAcknowledged());
    // From here the warning is answered, so the export can get past it to its own question.
    rig.ports.acknowledge_ = true;
    rig.ports.prompts.clear();
    rig.detect(0, {{10, 10, 50, 30}});

    rig.dialogs->answers = {false};
    rig.exportRedacted();
    QCOMPARE(rig.ports.prompts, QStringList{QStringLiteral("OCR Failed")});
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Export with unscanned pages?")});
    // Page numbers count from 1 here, unlike in incompleteDetection.
    QCOMPARE(rig.dialogs->asked.first().body, export_text::unscannedPages({2}));
    QCOMPARE(rig.dialogs->asked.first().yesLabel, QStringLiteral("Export anyway"));
    QVERIFY(rig.services.pdfCalls.isEmpty());

    // Acknowledged once: the next export asks at once.
    rig.dialogs->asked.clear();
    rig.dialogs->answers = {true};
    rig.exportRedacted();
    // Still the one prompt from the first export: no second warning was shown.
    QCOMPARE(rig.ports.prompts.size(), 1);
    QCOMPARE(rig.askedTitles().first(), QStringLiteral("Export with unscanned pages?"));
    QCOMPARE(rig.services.pdfCalls.size(), 1);
}

void ExportChecksTest::warningClosedWithoutAnswerEndsTheExport()
{
    Rig rig(2, false);
    rig.failingPages = {1};
    rig.ports.acknowledge_ = false;
    rig.scan();
    rig.ports.prompts.clear();
    // The warning comes up again because the scan's was not acknowledged. Closed a second time, it
    // ends the export before any of the export's own questions.
    rig.exportRedacted();
    QCOMPARE(rig.ports.prompts, QStringList{QStringLiteral("OCR Failed")});
    QVERIFY(rig.dialogs->asked.isEmpty());
    QVERIFY(rig.services.pdfCalls.isEmpty());
}

namespace {

// Every check fires: a failed page (acknowledged), a completeness warning, a removal on page 1
// and, with the only detected rectangle removed, drawn rectangles alone.
void armEveryCheck(Rig &rig)
{
    // Written straight into the pass state, so no detection that would come up short is needed.
    // The failed and the wordless page must come from the caller, who sets them before the scan.
    rig.bridge().passState().completenessWarnings.append(QStringLiteral("⚠ Page 2 states 3 SSNs; 1 found"));
    rig.detect(0, {{10, 10, 50, 30}});
    // Names the rectangle exactly as it was placed. It is the sole detected one, so after this no
    // detected box is left to count as a redaction.
    rig.canvas(0).removeAiRect({10, 10, 50, 30});
    rig.canvas(1).addDrawnRect({5, 5, 40, 40});
}

} // namespace

void ExportChecksTest::negativeAnswerAtEachStepWritesNothing_data()
{
    // The index of the question answered no. The titles expected are those up to and including it:
    // 2 gives the first three. At 5 all questions get a yes and the page sheet is dismissed
    // instead.
    QTest::addColumn<int>("noAt");
    QTest::addColumn<QStringList>("titles");
    const QStringList all{QStringLiteral("Export with unscanned pages?"), QStringLiteral("Pages Not Fully Read"),
                          QStringLiteral("Incomplete Redaction"), QStringLiteral("Removed Redactions"),
                          QStringLiteral("Manual Redactions Only")};
    QTest::newRow("Cancel on unscanned pages") << 0 << all.mid(0, 1);
    QTest::newRow("Review on pages read poorly") << 1 << all.mid(0, 2);
    QTest::newRow("Cancel on completeness") << 2 << all.mid(0, 3);
    QTest::newRow("Review on removals") << 3 << all.mid(0, 4);
    QTest::newRow("Cancel on manual only") << 4 << all;
    QTest::newRow("sheet dismissed") << 5 << all;
}

void ExportChecksTest::negativeAnswerAtEachStepWritesNothing()
{
    QFETCH(int, noAt);
    QFETCH(QStringList, titles);
    Rig rig(3, false);
    rig.failingPages = {3};
    // Page 3 fails and page 2 has ink but no words: two different pages, so that both questions
    // come up.
    rig.wordlessPages = {2};
    rig.scan();
    armEveryCheck(rig);
    // For noAt = 2 the answers are yes, yes, no, yes, yes. The last two stay unused, which shows
    // that the export stopped there and not for want of answers.
    for (int i = 0; i < 5; ++i)
        rig.dialogs->answers.append(i != noAt);
    rig.dialogs->pickAll = false;
    rig.dialogs->pages = std::nullopt;

    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), titles);
    // The sheet comes after all the questions, so it opens in the last row alone.
    QCOMPARE(rig.dialogs->sheets, noAt == 5 ? 1 : 0);
    QVERIFY(rig.services.pdfCalls.isEmpty());
    QCOMPARE(rig.dialogs->progressOpened, 0);
    QVERIFY(rig.documents().isEmpty());
    QVERIFY(!rig.workspace->lastExportPath());
    // A refusal is the user's choice and must not be reported as a failed export.
    QVERIFY(rig.ports.snacks.filter(QStringLiteral("Export failed")).isEmpty());
}

void ExportChecksTest::pagesOcrReadNothingOfAreNamed_data()
{
    QTest::addColumn<bool>("exportAnyway");
    QTest::newRow("Review ends the export") << false;
    QTest::newRow("Export anyway goes on") << true;
}

void ExportChecksTest::pagesOcrReadNothingOfAreNamed()
{
    QFETCH(bool, exportAnyway);
    // Pages 1 and 3 of print read as no word at all; page 2's one word covers its ink.
    Rig rig(3, false);
    rig.wordlessPages = {1, 3};
    rig.scan();
    QCOMPARE(rig.workspace->pageDoubts().noWordsFound, (QList<int>{1, 3}));
    // A detected box on page 2 keeps the question about missing redactions out of the way, so one
    // title is expected.
    rig.detect(1, {{10, 10, 50, 30}});
    rig.dialogs->answers = {exportAnyway};
    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Pages Not Fully Read")});
    const ExportQuestion &q = rig.dialogs->asked.first();
    QCOMPARE(q.body, QStringLiteral("OCR found no words on pages 1, 3, though they hold ink.\n\nText there was not checked "
                                    "for sensitive information and may be exported readable. Review those pages and "
                                    "black out by hand what must stay hidden."));
    QCOMPARE(q.noLabel, QStringLiteral("Review"));
    QCOMPARE(q.yesLabel, QStringLiteral("Export anyway"));
    QVERIFY(q.focusNo);
    // The same question either ends the export or lets it through to exactly one PDF call.
    QCOMPARE(rig.services.pdfCalls.size(), exportAnyway ? 1 : 0);

    // Scanned again with every page read, nothing is asked.
    rig.wordlessPages.clear();
    // The doubts come from the latest scan, so those of pages 1 and 3 must be gone once words are
    // found there.
    rig.scan();
    QVERIFY(rig.workspace->pageDoubts().isEmpty());
}

// The page is measured in the pixels its recogniser decoded, not decoded a second time: here
// they are blank, while the file holds print that no word covers.
void ExportChecksTest::pageIsMeasuredInThePixelsTheRecogniserDecoded()
{
    Rig rig(2, false);
    // Neither page has a word, so the pixels measured make the difference: page 1 is blank in the
    // image handed over and is not named, page 2 is measured with its print and is.
    rig.wordlessPages = {1, 2};
    QImage blank(200, 260, QImage::Format_RGB32);
    blank.fill(Qt::white);
    rig.handedPixels.insert(1, blank);
    rig.scan();
    QCOMPARE(rig.workspace->pageDoubts().noWordsFound, QList<int>{2});
    // The offered image must have been taken out again, or decoded pages would pile up in memory.
    QCOMPARE(DecodedPageImages::instance().keptCount(), 0);
}

// A page no turn of which read well may have been read turned: it is named, and a scan that
// reads it well names it no more.
void ExportChecksTest::pageOfUnknownOrientationIsNamed()
{
    Rig rig(2, false);
    // The fake OCR still puts a word on each printed line here, so the page is named for its
    // orientation and not for missing words.
    rig.unknownWayPages = {2};
    rig.scan();
    // pages() is indexed from 0, while pageDoubts() and the message count from 1: index 1 is page
    // 2.
    QVERIFY(rig.workspace->pages().at(0).orientationKnown);
    QVERIFY(!rig.workspace->pages().at(1).orientationKnown);
    QCOMPARE(rig.workspace->pageDoubts().orientationUnknown, QList<int>{2});
    rig.detect(1, {{10, 10, 50, 30}});
    rig.dialogs->answers = {false};
    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Pages Not Fully Read")});
    QVERIFY2(rig.dialogs->asked.first().body.startsWith(
                 QStringLiteral("It could not be told which way up page 2 lies, so its text may be misread.")),
             qPrintable(rig.dialogs->asked.first().body));
    QVERIFY(rig.services.pdfCalls.isEmpty());

    rig.unknownWayPages.clear();
    rig.scan();
    QVERIFY(rig.workspace->pageDoubts().isEmpty());
}

void ExportChecksTest::completenessDialogListsEveryWarning()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}});
    const QStringList warnings{QStringLiteral("⚠ first <b>warning</b>"), QStringLiteral("⚠ second")};
    // The first warning holds markup on purpose: the notes must reach the question unchanged.
    rig.bridge().passState().completenessWarnings = warnings;
    // No answers are scripted, so the question gets a no and remains the only one.
    rig.exportRedacted();
    QCOMPARE(rig.dialogs->asked.size(), 1);
    const ExportQuestion &q = rig.dialogs->asked.first();
    QCOMPARE(q.title, QStringLiteral("Incomplete Redaction"));
    QCOMPARE(q.body, QStringLiteral("OCR may have missed some values. Exporting now could leave PII unredacted:"));
    QCOMPARE(q.notes, warnings);
    QCOMPARE(q.footer, QStringLiteral("Review flagged pages manually before exporting."));
    QCOMPARE(q.noLabel, QStringLiteral("Cancel"));
    QCOMPARE(q.yesLabel, QStringLiteral("Export Anyway"));
}

void ExportChecksTest::clearedPageOnlyOnItsOwnLine()
{
    Rig rig(3);
    rig.detect(0, {{10, 10, 50, 30}, {60, 10, 90, 30}});
    // One of two boxes on page 1 is removed by hand, which is the 1 in the expected text.
    rig.canvas(0).removeAiRect({10, 10, 50, 30});
    rig.detect(1, {{10, 10, 50, 30}, {60, 10, 90, 30}});
    rig.canvas(1).removeAiRect({60, 10, 90, 30});
    rig.workspace->setCurrentPage(1);
    // Page 2 lost one box by hand and the rest by clearing. Its line says that all were cleared,
    // and the box removed by hand is not added to the count of page 1.
    test::await(rig.workspace->clearCurrentPage());
    QVERIFY(rig.bridge().store().clearedPages().contains(1));

    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Removed Redactions")});
    QCOMPARE(rig.dialogs->asked.first().body,
             QStringLiteral("You removed 1 redaction on page 1.\nPage 2: all redactions cleared.\n\n"
                            "These items will be VISIBLE in the exported file."));
    QCOMPARE(rig.dialogs->asked.first().icon, DialogIcon::eyeOff);
    QCOMPARE(rig.dialogs->asked.first().noLabel, QStringLiteral("Review"));
}

// A chat reveal takes bars away as much as a box's menu does: both are named before the export.
void ExportChecksTest::everyBarTakenAwayIsCounted()
{
    Rig rig(2);
    rig.bridge().placeFoundRects(0, {{{10, 10, 50, 30}, QStringLiteral("David")}, {{60, 10, 90, 30}, QStringLiteral("Kim")}},
                                 QStringLiteral("names"));
    rig.bridge().placeFoundRects(1, {{{10, 10, 50, 30}, QStringLiteral("Margaret")}}, QStringLiteral("names"));
    // One command reveals two neighbouring boxes, since the name is split across them.
    test::await(rig.bridge().executeIntent(*parseRedactionIntent(QStringLiteral("Reveal David Kim"))));
    QVERIFY(rig.bridge().store().blackouts(0).isEmpty());
    // Page 2 loses its box by hand. Two revealed on page 1 and one removed here make the 3 in the
    // message.
    rig.canvas(1).removeAiRect({10, 10, 50, 30});

    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Removed Redactions")});
    QCOMPARE(rig.dialogs->asked.first().body,
             QStringLiteral("You removed 3 redactions on pages 1, 2.\n\nThese items will be VISIBLE in the exported file."));
}

void ExportChecksTest::removalBesideLaterFindsIsListed()
{
    Rig rig(2);
    rig.detect(0, {{10, 10, 50, 30}, {60, 10, 90, 30}});
    rig.canvas(0).removeAiRect({10, 10, 50, 30});
    // Four boxes have now been found and three remain. Comparing the first two finds with the
    // three left would hide the removal, so the store must count it directly.
    rig.detect(0, {{100, 10, 140, 30}, {150, 10, 190, 30}});
    // The removed rectangles are counted, not what later finds leave of a difference.
    QCOMPARE(rig.bridge().store().removedCount(0), 1);
    QCOMPARE(rig.bridge().store().removedCount(1), 0);

    rig.exportRedacted();
    QCOMPARE(rig.askedTitles(), QStringList{QStringLiteral("Removed Redactions")});
    QVERIFY(rig.dialogs->asked.first().body.startsWith(QStringLiteral("You removed 1 redaction on page 1.")));
}

void ExportChecksTest::safetyDecision_data()
{
    // The first three columns set up the document and answer is given to the question, if one
    // comes. An empty dialog means none is expected, and the outcome travels as an int.
    QTest::addColumn<bool>("detected");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("redactAllRan");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("outcome");
    const QString none = QStringLiteral("No Redactions Applied");
    const QString manual = QStringLiteral("Manual Redactions Only");
    QTest::newRow("nothing: unredacted copy on request") << false << false << false << true << none
                                                         << int(ExportSafety::unredactedCopy);
    // A finished run that found nothing does not count as redaction, so the question still comes.
    QTest::newRow("nothing after a run: still asked, Cancel") << false << false << true << false << none
                                                              << int(ExportSafety::cancel);
    QTest::newRow("detected: no dialog") << true << false << false << false << QString() << int(ExportSafety::redacted);
    QTest::newRow("drawn only: Export") << false << true << false << true << manual << int(ExportSafety::redacted);
    QTest::newRow("drawn only: Cancel") << false << true << false << false << manual << int(ExportSafety::cancel);
    // The answer is no on purpose: if a question did come up, the outcome would be cancel and the
    // row would fail.
    QTest::newRow("drawn after a run that found nothing: no dialog")
        << false << true << true << false << QString() << int(ExportSafety::redacted);
}

void ExportChecksTest::safetyDecision()
{
    QFETCH(bool, detected);
    QFETCH(bool, drawn);
    QFETCH(bool, redactAllRan);
    QFETCH(bool, answer);
    QFETCH(QString, dialog);
    QFETCH(int, outcome);
    Rig rig(2);
    if (redactAllRan) {
        // Begin and finish without a find in between marks the run as done and leaves no boxes.
        rig.bridge().beginRedactAllRun();
        rig.bridge().finishRedactAllRun();
    }
    if (detected)
        rig.detect(1, {{10, 10, 50, 30}});
    if (drawn)
        rig.canvas(1).addDrawnRect({5, 5, 40, 40});
    rig.dialogs->answers = {answer};
    // Calls the decision on its own, so neither the page sheet nor the PDF writer comes into play.
    const ExportSafety safety = test::await(rig.flow->_confirmExportSafety());
    QCOMPARE(int(safety), outcome);
    QCOMPARE(rig.askedTitles(), dialog.isEmpty() ? QStringList() : QStringList{dialog});
    if (dialog == QLatin1String("No Redactions Applied")) {
        const ExportQuestion &q = rig.dialogs->asked.first();
        QCOMPARE(q.body, QStringLiteral("No redactions have been applied. Run Redact all PII first."));
        QVERIFY(q.focusNo);
        QCOMPARE(q.yesAccent, ButtonAccent::red);
        QCOMPARE(q.yesLabel, QStringLiteral("Export unredacted copy"));
    }
}

void ExportChecksTest::singlePageNeedsNoSheet()
{
    Rig rig(1);
    rig.detect(0, {{10, 10, 50, 30}});
    rig.exportRedacted();
    // With one page there is nothing to choose, so the export goes straight to the PDF.
    QCOMPARE(rig.dialogs->sheets, 0);
    QCOMPARE(rig.services.pdfCalls.size(), 1);
    QCOMPARE(rig.services.pdfCalls.first().imagePaths(), rig.workspace->imagePaths());
}

void ExportChecksTest::chosenPagesAreExported()
{
    Rig rig(3);
    rig.detect(2, {{10, 10, 50, 30}});
    rig.dialogs->pickAll = false;
    // Indexes count from 0, so pages 1 and 3 are exported and page 2 is left out.
    rig.dialogs->pages = QList<int>{0, 2};
    rig.exportRedacted();
    QCOMPARE(rig.dialogs->sheets, 1);
    QCOMPARE(rig.services.pdfCalls.size(), 1);
    const FakeServices::PdfCall &call = rig.services.pdfCalls.first();
    QCOMPARE(call.imagePaths(), (QStringList{rig.workspace->imagePaths()[0], rig.workspace->imagePaths()[2]}));
    // The box was on index 2, which is now the second exported page: boxes must follow their page,
    // not its old position.
    QCOMPARE(call.rects(), (QList<QList<PageRect>>{{}, {{10, 10, 50, 30}}}));
    // The name handed to the PDF writer is that of the first file picked.
    QCOMPARE(call.fileName, QStringLiteral("page1.png"));
}
