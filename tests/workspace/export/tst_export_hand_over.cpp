/*
 * Runs exports against fake dialogs, a fake printer and a fake sharer, and checks what follows
 * when the user saves, prints, shares or closes the sheet without a choice. A test first queues
 * its answers on the Rig, then exports, then reads the recorded requests, the last snack and the
 * files on disk. The export itself is written before the sheet appears, so a cancelled or failed
 * hand-over must leave it where it is.
 */
#include "tst_export_hand_over.h"

#include "export_fixture.h"
#include "small_disk.h"

#include "workspace/export/export_texts.h"

#include <QDir>
#include <QFileInfo>

using namespace extest;

namespace {

// The bytes the rig's export writes as its PDF. Comparing whole files with them shows that neither
// a log nor old contents took the PDF's place.
const QByteArray kExported = "%PDF-1.4 exported";

// A redacted export of one page whose hand-over picks `choice`.
void exportWith(Rig &rig, HandOverChoice choice, bool includeLog)
{
    // The switch, the detection and the choice have to be in place first, because the export runs
    // through the hand-over to its end inside exportRedacted().
    test::await(rig.settings->setIncludeCsvLog(includeLog));
    rig.detect(0, {{10, 10, 50, 30}});
    rig.dialogs->choice = choice;
    rig.exportRedacted();
}

} // namespace

void ExportHandOverTest::save_data()
{
    // Paths are under the rig's "out" folder; "<pdf>" is the exported file itself.
    QTest::addColumn<bool>("includeLog");
    // Entries answer the save dialogs in order, the PDF's first and the log's second. A row with a
    // single entry expects no second dialog.
    QTest::addColumn<QStringList>("answers");   // "" = cancelled
    QTest::addColumn<QString>("logProposal");   // "" = no second dialog
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QStringList>("pdfCopies"); // files that must now hold the PDF
    QTest::addColumn<QString>("logCopy");       // file that must now hold the log
    QTest::newRow("both dialogs") << true << QStringList{QStringLiteral("contract.pdf"), QStringLiteral("contract_redaction_log.csv")}
                                  << QStringLiteral("contract_redaction_log.csv") << QStringLiteral("Saved PDF + redaction log")
                                  << QStringList{QStringLiteral("contract.pdf")} << QStringLiteral("contract_redaction_log.csv");
    // Cancelling the log's dialog does not take back the PDF's copy; the message then speaks of
    // the PDF alone.
    QTest::newRow("second cancelled") << true << QStringList{QStringLiteral("contract.pdf"), QString()}
                                      << QStringLiteral("contract_redaction_log.csv") << QStringLiteral("Saved to contract.pdf")
                                      << QStringList{QStringLiteral("contract.pdf")} << QString();
    QTest::newRow("switch off: one dialog") << false << QStringList{QStringLiteral("contract.pdf")} << QString()
                                            << QStringLiteral("Saved to contract.pdf")
                                            << QStringList{QStringLiteral("contract.pdf")} << QString();
    // The suffix is cut whatever its case: SCAN.PDF leads to SCAN_redaction_log.csv, not to
    // SCAN.PDF_redaction_log.csv.
    QTest::newRow("capital .PDF proposes the log") << true << QStringList{QStringLiteral("SCAN.PDF"), QString()}
                                                   << QStringLiteral("SCAN_redaction_log.csv") << QStringLiteral("Saved to SCAN.PDF")
                                                   << QStringList{QStringLiteral("SCAN.PDF")} << QString();
    // There is no suffix to replace here, so the log's name must come from adding to "report". If
    // it stayed "report", the log would land on the PDF just saved.
    QTest::newRow("name without .pdf cannot lose the PDF")
        << true << QStringList{QStringLiteral("report"), QStringLiteral("report_redaction_log.csv")}
        << QStringLiteral("report_redaction_log.csv") << QStringLiteral("Saved PDF + redaction log")
        << QStringList{QStringLiteral("report")} << QStringLiteral("report_redaction_log.csv");
    // Both dialogs return the same path. The PDF written first wins, the log is dropped, and the
    // message does not claim that a log was saved.
    QTest::newRow("log chosen onto the saved PDF is not written")
        << true << QStringList{QStringLiteral("contract.pdf"), QStringLiteral("contract.pdf")}
        << QStringLiteral("contract_redaction_log.csv") << QStringLiteral("Saved to contract.pdf")
        << QStringList{QStringLiteral("contract.pdf")} << QString();
    // Here the log is aimed at the export's own file and not at its copy; both must still hold the
    // PDF afterwards.
    QTest::newRow("log chosen onto the exported PDF is not written")
        << true << QStringList{QStringLiteral("contract.pdf"), QStringLiteral("<pdf>")}
        << QStringLiteral("contract_redaction_log.csv") << QStringLiteral("Saved to contract.pdf")
        << QStringList{QStringLiteral("contract.pdf"), QStringLiteral("<pdf>")} << QString();
    QTest::newRow("existing file replaced") << false << QStringList{QStringLiteral("existing.pdf")} << QString()
                                            << QStringLiteral("Saved to existing.pdf")
                                            << QStringList{QStringLiteral("existing.pdf")} << QString();
    // Source and target are the same file, so clearing the target before copying would destroy the
    // PDF.
    QTest::newRow("the proposal itself is kept, not copied")
        << false << QStringList{QStringLiteral("<pdf>")} << QString()
        << QStringLiteral("Saved to redacted_20260102-030405-doc.pdf") << QStringList{QStringLiteral("<pdf>")} << QString();
    // A cancelled first dialog also ends the log's turn, although the switch is on.
    QTest::newRow("cancelled: nothing, no message") << true << QStringList{QString()} << QString() << QString()
                                                    << QStringList{QStringLiteral("<pdf>")} << QString();
}

void ExportHandOverTest::save()
{
    QFETCH(bool, includeLog);
    QFETCH(QStringList, answers);
    QFETCH(QString, logProposal);
    QFETCH(QString, snack);
    QFETCH(QStringList, pdfCopies);
    QFETCH(QString, logCopy);
    Rig rig(1);
    QDir().mkpath(rig.path(QStringLiteral("out")));
    // Lies there in every row, but only "existing file replaced" picks it; the comparison with
    // kExported then proves that the old text is gone.
    writeText(rig.path(QStringLiteral("out/existing.pdf")), "old contents");
    // The rig fixes the output name, so the path is known before the export and an answer can
    // point at it through "<pdf>".
    const QString exported = rig.path(QStringLiteral("Documents/")) + rig.services.outputName;
    const auto resolve = [&](const QString &name) {
        return name == QLatin1String("<pdf>") ? exported : rig.path(QStringLiteral("out/") + name);
    };
    // An empty name has to become nullopt, a cancelled dialog; resolve() would turn it into the
    // path of the "out" folder.
    for (const QString &answer : answers)
        rig.dialogs->saveAnswers.append(answer.isEmpty() ? std::nullopt : std::optional<QString>(resolve(answer)));

    exportWith(rig, HandOverChoice::save, includeLog);

    // An empty logProposal stands for no second dialog, so it also sets the expected count: one
    // request without a proposal, two with one.
    QCOMPARE(rig.dialogs->saves.size(), logProposal.isEmpty() ? 1 : 2);
    QCOMPARE(rig.dialogs->saves[0],
             (SaveRequest{QStringLiteral("Save Redacted PDF"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"), exported}));
    // The log's proposal follows the first answer in folder and name: out/contract.pdf leads to
    // out/contract_redaction_log.csv, not back to Documents.
    if (!logProposal.isEmpty())
        QCOMPARE(rig.dialogs->saves[1], (SaveRequest{QStringLiteral("Save Redaction Log"), QStringLiteral("CSV (*.csv)"),
                                                     QStringLiteral("csv"), resolve(logProposal)}));
    QCOMPARE(rig.lastSnack(), snack);
    for (const QString &copy : pdfCopies)
        QCOMPARE(readAll(resolve(copy)), kExported);
    const QString exportedLog = rig.path(QStringLiteral("Documents/redacted_20260102-030405-doc_redaction_log.csv"));
    if (!logCopy.isEmpty())
        QCOMPARE(readAll(resolve(logCopy)), readAll(exportedLog));
    // Saving copies: what the export wrote stays.
    QCOMPARE(readAll(exported), kExported);
    // Checked in the rows with the switch off too: the switch decides whether the log is handed
    // over, not whether it is written beside the export.
    QVERIFY(readAll(exportedLog).startsWith("# Redaction Log"));
    QVERIFY(!rig.workspace->isExporting());
}

void ExportHandOverTest::saveTargetNotWritableFails()
{
    Rig rig(1);
    // None of these folders is created, so the copy has nowhere to go.
    const QString target = rig.path(QStringLiteral("no/such/folder/contract.pdf"));
    rig.dialogs->saveAnswers = {target};
    // Has to be set before the export prints the warning. Qt Test also fails the test if the
    // expected message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export error: Cannot write ")));
    exportWith(rig, HandOverChoice::save, false);
    QVERIFY2(rig.lastSnack().startsWith(QStringLiteral("Export failed: Cannot write ") + target), qPrintable(rig.lastSnack()));
    QVERIFY(!QFileInfo::exists(target));
    // Only the copy failed: lastExportPath still leads to the complete PDF.
    QCOMPARE(readAll(*rig.workspace->lastExportPath()), kExported);
    QVERIFY(!rig.workspace->isExporting());
}

void ExportHandOverTest::saveToAFullDiskFails()
{
    quendral::test::SmallDisk disk(1 << 20);
    // Where the small disk cannot be mounted there is nothing to fill, so the test is skipped with
    // the reason and does not fail.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    Rig rig(1);
    const QString pdf = disk.filePath(QStringLiteral("contract.pdf"));
    const QString log = disk.filePath(QStringLiteral("contract_redaction_log.csv"));
    rig.dialogs->saveAnswers = {pdf, log};
    // Room for the PDF's copy, none for the log's.
    QVERIFY(disk.fillLeaving(4096));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export error: Cannot write .*contract_redaction_log")));
    exportWith(rig, HandOverChoice::save, true);
    // The snack names the folder that is full by its last part alone, while the warning expected
    // above names the file.
    QCOMPARE(rig.lastSnack(), QStringLiteral("Export failed: There is not enough space in %1.").arg(QDir(disk.path()).dirName()));
    // A copy that breaks off must not leave part of a log behind.
    QVERIFY(!QFileInfo::exists(log));
    QVERIFY(!rig.workspace->isExporting());
}

// The hint counts as shown once the user has made a choice, not once the sheet has been open.
// Three exports trace it: a dismissed sheet leaves the flag off, choosing Save shows the hint
// again and sets the flag even though the dialog is then cancelled, and the third sheet comes
// without the hint.
void ExportHandOverTest::hintMarkedOnlyAfterAChoice()
{
    Rig rig(1);
    rig.dialogs->choice = std::nullopt;
    rig.detect(0, {{10, 10, 50, 30}});
    rig.exportRedacted();
    QVERIFY(rig.dialogs->handOvers.last().showCsvHint);
    QVERIFY(!rig.settings->csvLogHintShown());

    rig.dialogs->choice = HandOverChoice::save; // and then cancelled
    rig.exportRedacted();
    QVERIFY(rig.dialogs->handOvers.last().showCsvHint);
    QVERIFY(rig.settings->csvLogHintShown());

    rig.exportRedacted();
    QVERIFY(!rig.dialogs->handOvers.last().showCsvHint);
}

void ExportHandOverTest::dismissalKeepsFilesAndRecord()
{
    Rig rig(1);
    exportWith(rig, HandOverChoice::save, true);
    rig.dialogs->choice = std::nullopt;
    // Both lists are emptied so that the checks below see the second export alone: no save dialog,
    // yet one library record although the sheet was dismissed.
    rig.dialogs->saves.clear();
    rig.services.library.clear();
    rig.exportRedacted();
    QVERIFY(rig.dialogs->saves.isEmpty());
    QCOMPARE(rig.documents().size(), 2);
    QCOMPARE(rig.services.library.size(), 1);
    // The sheet said where both files are, and says so again as it goes.
    const QString pdf = rig.workspace->lastExportPath().value_or(QString());
    const QString log = export_text::redactionLogPath(pdf);
    QVERIFY(QFile::exists(pdf) && QFile::exists(log));
    const QString folder = QDir::toNativeSeparators(QFileInfo(pdf).absolutePath());
    QCOMPARE(rig.dialogs->handOvers.last().savedWhere,
             QStringLiteral("Already saved in %1: %2 and its redaction log %3.")
                 .arg(folder, QFileInfo(pdf).fileName(), QFileInfo(log).fileName()));
    // The snacks were not cleared after the first export, so the exact match also shows that its
    // cancelled save said nothing.
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("The PDF and its redaction log stay in %1: %2, %3.")
                                               .arg(folder, QFileInfo(pdf).fileName(), QFileInfo(log).fileName())});

    // Without a log, the PDF alone.
    rig.ports.snacks.clear();
    rig.exportRaw();
    const QString raw = rig.workspace->lastExportPath().value_or(QString());
    QCOMPARE(rig.ports.snacks, QStringList{QStringLiteral("The PDF stays in %1: %2.").arg(folder, QFileInfo(raw).fileName())});
}

void ExportHandOverTest::switchChangesTheSetting()
{
    Rig rig(1);
    rig.dialogs->choice = std::nullopt;
    rig.detect(0, {{10, 10, 50, 30}});
    rig.exportRedacted();
    // A copy of the model, used after the export has ended. Its getter and setter still reach the
    // live settings, so a change made through it shows on both sides.
    const HandOverSheetModel model = rig.dialogs->handOvers.last();
    QVERIFY(!model.includeCsvLog());
    model.setIncludeCsvLog(true);
    QVERIFY(rig.settings->includeCsvLog());
    QVERIFY(model.includeCsvLog());
    // Read through a second QSettings on the same ini file, to see the stored key and not just
    // what the settings object reports.
    QSettings stored(rig.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("include_csv_log")).toBool(), true);
}

void ExportHandOverTest::print_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("noPrinter");
    QTest::addColumn<QString>("snack");
    // Two causes share this message: a print program that is unavailable and a flow that has no
    // printer.
    const QString unavailable = QStringLiteral("Printing is not available: install the cups-client package.");
    QTest::newRow("sent: nothing more") << int(PrintOutcome::Sent) << QString() << false << QString();
    QTest::newRow("timed out: nothing more, the chip returns") << int(PrintOutcome::TimedOut) << QString() << false << QString();
    // Only the first line of the program's output goes into the snack; "more" must not appear.
    QTest::newRow("print program failed: its first line shown")
        << int(PrintOutcome::Failed) << QStringLiteral("lp: Error - No default destination.\nmore") << false
        << QStringLiteral("Printing failed: lp: Error - No default destination.");
    // With no output to quote, the message ends in a full stop and has no dangling colon.
    QTest::newRow("print program failed silently") << int(PrintOutcome::Failed) << QString() << false
                                                   << QStringLiteral("Printing failed.");
    QTest::newRow("unavailable: install cups-client") << int(PrintOutcome::Unavailable) << QString() << false << unavailable;
    // The outcome plays no part in this row: it is set on the rig's printer, which the flow does
    // not get.
    QTest::newRow("no printer at all") << int(PrintOutcome::Sent) << QString() << true << unavailable;
}

void ExportHandOverTest::print()
{
    QFETCH(int, outcome);
    QFETCH(QString, said);
    QFETCH(bool, noPrinter);
    QFETCH(QString, snack);
    Rig rig(1);
    // The flow takes its printer through the constructor, so one without a printer has to be built
    // anew, with nullptr between the dialogs and the sharer. rig.flow must be pointed at it at
    // once, since the old flow is gone.
    if (noPrinter) {
        delete rig.flow;
        rig.flow = new ExportFlowController(*rig.workspace, rig.services.services(), {rig.dialogs, nullptr, rig.sharer},
                                            *rig.settings, rig.clock);
    }
    rig.printer->result = PrintResult{PrintOutcome(outcome), said};
    exportWith(rig, HandOverChoice::print, true);
    // The printer receives the PDF alone, although the log switch is on.
    if (!noPrinter)
        QCOMPARE(rig.printer->printed, QStringList{*rig.workspace->lastExportPath()});
    QCOMPARE(rig.lastSnack(), snack);
    QVERIFY(!rig.workspace->isExporting());
}

void ExportHandOverTest::share_data()
{
    QTest::addColumn<bool>("includeLog");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<int>("files");
    QTest::newRow("PDF and log with the switch on") << true << false << 2;
    QTest::newRow("PDF alone with the switch off") << false << false << 1;
    // The switch is on as in the first row, but a raw export leaves no log to add to the PDF.
    QTest::newRow("raw export: no log exists") << true << true << 1;
}

void ExportHandOverTest::share()
{
    QFETCH(bool, includeLog);
    QFETCH(bool, raw);
    QFETCH(int, files);
    Rig rig(1, !raw);
    test::await(rig.settings->setIncludeCsvLog(includeLog));
    // The box is drawn by hand and nothing is detected, so a yes is queued in case the export asks
    // before it goes on.
    rig.canvas(0).addDrawnRect({5, 5, 40, 40});
    rig.dialogs->answers = {true};
    rig.dialogs->choice = HandOverChoice::share;
    if (raw)
        rig.exportRaw();
    else
        rig.exportRedacted();
    QCOMPARE(rig.sharer->shared.size(), 1);
    const QStringList paths = rig.sharer->shared.first();
    QCOMPARE(paths.size(), files);
    // Order matters: the PDF comes first and its log second, and the log must already be on disk
    // when it is shared.
    QCOMPARE(paths.first(), *rig.workspace->lastExportPath());
    if (files == 2)
        QVERIFY(paths[1].endsWith(QLatin1String("_redaction_log.csv")) && QFileInfo::exists(paths[1]));
    QCOMPARE(rig.sharer->anchors.first(), rig.dialogs->anchor());
}

// A share that breaks is reported like a copy that cannot be written: a warning, a snack with the
// cause after "Export failed:", and the workspace is free for the next export.
void ExportHandOverTest::failingShare()
{
    Rig rig(1);
    rig.sharer->fails = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export error: cannot open the files")));
    exportWith(rig, HandOverChoice::share, false);
    QCOMPARE(rig.lastSnack(), QStringLiteral("Export failed: cannot open the files"));
    QVERIFY(!rig.workspace->isExporting());
}

// Nothing on the desktop takes files: the export stands, and the user learns where the PDF is.
void ExportHandOverTest::shareWithNowhereToHandTheFiles()
{
    Rig rig(1);
    // Differs from fails in the test above: no program to take the files is not an export error,
    // so the snack has no "Export failed" and gives the PDF's full path.
    rig.sharer->unavailable = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Share: no program takes the files")));
    exportWith(rig, HandOverChoice::share, false);
    const QString pdf = *rig.workspace->lastExportPath();
    QVERIFY(QFileInfo::exists(pdf));
    QCOMPARE(rig.lastSnack(), QStringLiteral("Sharing is not available on this system. The PDF is saved at ") + pdf);
    QVERIFY(!rig.workspace->isExporting());
}
