/*
 * Opens a second document while an export is running and checks that the export stops there, then
 * runs the flow once through the hooks it installs on the workspace. Each table row names the
 * moment of the change: a window's title, or "build" for the PDF build. The dialogs' onOpen
 * callback starts the opening at that moment; the test then awaits the export, then the opening,
 * and checks that nothing of the old export reaches the new document.
 */
#include "tst_export_generation.h"

#include "export_fixture.h"

#include <QDir>

using namespace extest;

void ExportGenerationTest::handOverStopsTheExport_data()
{
    QTest::addColumn<QString>("during");
    QTest::addColumn<bool>("pdfBuilt");
    QTest::addColumn<bool>("recorded");
    // These come up before the PDF is built, so a stop here leaves neither a PDF call nor a
    // library record.
    for (const char *window : {"Export with unscanned pages?", "Incomplete Redaction", "Removed Redactions",
                               "Manual Redactions Only", "pages"})
        QTest::newRow(window) << QString::fromLatin1(window) << false << false;
    QTest::newRow("PDF build") << QStringLiteral("build") << true << false;
    QTest::newRow("hand-over sheet") << QStringLiteral("handOver") << true << true;
    QTest::newRow("Save Redacted PDF") << QStringLiteral("Save Redacted PDF") << true << true;
    QTest::newRow("Save Redaction Log") << QStringLiteral("Save Redaction Log") << true << true;
}

void ExportGenerationTest::handOverStopsTheExport()
{
    QFETCH(QString, during);
    QFETCH(bool, pdfBuilt);
    QFETCH(bool, recorded);
    Rig rig(3, false);
    // Together these steps must bring up every window of the table in a single run.
    rig.failingPages = {3};
    rig.scan();
    rig.bridge().passState().completenessWarnings.append(QStringLiteral("⚠ check page 2"));
    rig.detect(0, {{10, 10, 50, 30}});
    rig.canvas(0).removeAiRect({10, 10, 50, 30});
    rig.canvas(1).addDrawnRect({5, 5, 40, 40});
    test::await(rig.settings->setIncludeCsvLog(true));
    rig.dialogs->answers = {true, true, true, true};
    rig.dialogs->choice = HandOverChoice::save;
    QDir().mkpath(rig.path(QStringLiteral("out")));
    rig.dialogs->saveAnswers = {rig.path(QStringLiteral("out/a.pdf")), rig.path(QStringLiteral("out/a_log.csv"))};

    const QString handedOver = writeNoisePng(rig.path(QStringLiteral("handed.png")));
    // Kept outside the callback because the opening outlives it and is awaited only after the
    // export.
    std::optional<QCoro::Task<>> opening;
    const auto handOver = [&] { opening.emplace(rig.workspace->_openFileAtPath(handedOver)); };
    rig.dialogs->onOpen = [&](const QString &name) {
        if (name == during)
            handOver();
    };
    // No window opens during the build, so the latch holds the PDF call until the new file has
    // begun to open.
    if (during == QLatin1String("build"))
        rig.services.pdfGate = std::make_shared<Latch>();

    auto running = rig.flow->_exportRedactedPdf();
    if (during == QLatin1String("build")) {
        QTRY_COMPARE(rig.services.pdfCalls.size(), 1);
        handOver();
        rig.services.pdfGate->open();
    }
    test::await(std::move(running));
    if (opening)
        test::await(std::move(*opening));

    QVERIFY(!rig.dialogs->opened.isEmpty());
    if (during != QLatin1String("build"))
        QCOMPARE(rig.dialogs->opened.last(), during);
    QCOMPARE(rig.services.pdfCalls.size(), pdfBuilt ? 1 : 0);
    QCOMPARE(rig.services.library.size(), recorded ? 1 : 0);
    QVERIFY(rig.services.library.filter(QStringLiteral("delete")).isEmpty());
    // The new document is untouched.
    QCOMPARE(rig.workspace->documentPath(), handedOver);
    QVERIFY(!rig.workspace->lastExportPath());
    QVERIFY(!rig.workspace->isExporting());
    QVERIFY(rig.workspace->canvasAt(0)->drawn().isEmpty());
    QVERIFY(!*rig.dialogs->progressOpen);
    QVERIFY(rig.ports.snacks.filter(QStringLiteral("Export failed")).isEmpty());
    QVERIFY(rig.ports.snacks.filter(QStringLiteral("Saved")).isEmpty());
    // The PDF's copy is written between the two save dialogs, so only a stop in the second one
    // finds a.pdf in place.
    QCOMPARE(QFileInfo::exists(rig.path(QStringLiteral("out/a.pdf"))), during == QLatin1String("Save Redaction Log"));
    QVERIFY(!QFileInfo::exists(rig.path(QStringLiteral("out/a_log.csv"))));
    // Reads as an implication: if the log beside the export exists, the export must have been
    // recorded.
    QVERIFY(!QFileInfo::exists(rig.path(QStringLiteral("Documents/redacted_20260102-030405-doc_redaction_log.csv"))) ||
            recorded);
}

void ExportGenerationTest::installedHooksRunTheFlow()
{
    Rig rig(1);
    rig.flow->install();
    rig.detect(0, {{10, 10, 50, 30}});
    rig.workspace->_exportRedactedPdf();
    QTRY_COMPARE(rig.dialogs->handOvers.size(), 1);
    QTRY_VERIFY(!rig.workspace->isExporting());
    rig.workspace->_exportRawPdf();
    QTRY_COMPARE(rig.dialogs->handOvers.size(), 2);
    QTRY_VERIFY(!rig.workspace->isExporting());
    // The raw export shows the sheet as well but adds no record, hence two hand-overs and one
    // library entry.
    QCOMPARE(rig.services.library.size(), 1);
}
