#include "tst_copilot_bridge.h"

#include "detection/copilot_bridge.h"
#include "fake_canvas.h"
#include "test_pages.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace quendral;

namespace {

const PageRect rectA{10, 10, 50, 20};
const PageRect rectB{60, 10, 90, 20};
const PageRect rectW{100, 100, 140, 120}; // an OCR word's box

PageRect named(const QString &name)
{
    return name == QLatin1String("A") ? rectA : name == QLatin1String("B") ? rectB : rectW;
}

QString nameOf(const PageRect &r)
{
    return r == rectA ? QStringLiteral("A") : r == rectB ? QStringLiteral("B") : QStringLiteral("?");
}

QString names(const QList<PageRect> &rects)
{
    QStringList out;
    for (const PageRect &r : rects)
        out.append(nameOf(r));
    return out.join(QLatin1Char(','));
}

// Steps like "place 0 A; remove 0 A; clear 0; consume 0; restore 0 A".
void runScript(CopilotBridge &bridge, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString op = w.value(0);
        const int page = w.value(1).toInt();
        if (op == QLatin1String("place"))
            bridge.placeFoundRects(page, {FoundRect{named(w.value(2)), QStringLiteral("text")}}, QStringLiteral("ssn"));
        else if (op == QLatin1String("remove"))
            bridge.removeRect(page, named(w.value(2)));
        else if (op == QLatin1String("restore"))
            bridge.restoreRect(page, named(w.value(2)));
        else if (op == QLatin1String("clear"))
            bridge.clearExportRectsForPage(page);
        else if (op == QLatin1String("consume"))
            bridge.consumePendingRects(page);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }
}

OcrElement word(const PageRect &rect, double angle = 0, std::optional<int> line = std::nullopt)
{
    OcrElement e;
    e.text = QStringLiteral("w");
    e.rect = rect;
    e.angle = angle;
    e.lineIndex = line;
    if (line) {
        e.charStart = 0;
        e.charEnd = 1;
    }
    return e;
}

} // namespace

void CopilotBridgeTest::rectanglesAreExact()
{
    CopilotBridge bridge(nullptr);
    const PageRect r{10, 10, 20, 20};
    const PageRect nearlyR{10 + 1e-13, 10, 20, 20};
    const PageRect negativeZero{-0.0, 0, 5, 5};
    const PageRect zero{0.0, 0, 5, 5};

    QVERIFY(!(r == nearlyR));
    bridge.removeRect(0, r);
    QVERIFY(bridge.isRectRemoved(0, r));
    QVERIFY(!bridge.isRectRemoved(0, nearlyR));
    QVERIFY(!bridge.isRectRemoved(1, r));

    QVERIFY(negativeZero == zero);
    QCOMPARE(qHash(negativeZero, 7), qHash(zero, 7));
    QCOMPARE(qHash(RectKey{3, negativeZero}), qHash(RectKey{3, zero}));
    bridge.removeRect(2, negativeZero);
    QVERIFY(bridge.isRectRemoved(2, zero));
}

void CopilotBridgeTest::exportRects_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("page0");

    QTest::newRow("recorded in the order found") << "place 0 A; place 0 B" << "A,B";
    QTest::newRow("pending survives a cleared export set") << "place 0 A; clear 0" << "A";
    QTest::newRow("pending still exported once consumed") << "place 0 A; consume 0" << "A";
    QTest::newRow("consumed then cleared leaves nothing") << "place 0 A; consume 0; clear 0" << "";
    QTest::newRow("removed is left out") << "place 0 A; place 0 B; remove 0 A" << "B";
    QTest::newRow("restoring twice is harmless") << "place 0 A; remove 0 A; restore 0 A; restore 0 A" << "A";
    QTest::newRow("removal on another page does not hide") << "place 0 A; place 1 A; remove 1 A" << "A";
    QTest::newRow("clearing another page does not drop") << "place 0 A; place 1 A; consume 1; clear 1" << "A";
}

void CopilotBridgeTest::exportRects()
{
    QFETCH(QString, script);
    QFETCH(QString, page0);
    CopilotBridge bridge(nullptr);
    runScript(bridge, script);
    const ExportRects out = bridge.getExportRects(0);
    QCOMPARE(names(out.rects), page0);
    QCOMPARE(out.angles.size(), out.rects.size());
    const ExportRectsWithMeta meta = bridge.getExportRectsWithMeta(0);
    QCOMPARE(meta.rects, out.rects);
    QCOMPARE(meta.categories.size(), out.rects.size());
    QCOMPARE(meta.sources.size(), out.rects.size());
}

namespace {

struct Filled {
    std::unique_ptr<FakeCanvas> canvas = std::make_unique<FakeCanvas>();
    std::unique_ptr<QObject> workspaceView = std::make_unique<QObject>();
    CopilotBridge bridge{nullptr};

    Filled()
    {
        bridge.setPages(test::pagesOf({QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2")},
                                      {{word(rectW, 0.3)}}, {{word(rectW)}}, {QStringLiteral("/tmp/p0.jpg")}));
        bridge.beginRedactAllRun();
        bridge.setWorkspaceKeys({workspaceView.get()});
        bridge.setCanvasKeys({nullptr, canvas.get()});
        bridge.placeFoundRects(0, {FoundRect{rectA, QStringLiteral("a")}}, QStringLiteral("ssn"));
        bridge.placeFoundRects(1, {FoundRect{rectB, QStringLiteral("b")}}, QStringLiteral("phone"));
        bridge.removeRect(0, rectB);
        bridge.clearExportRectsForPage(2);
        CopilotBridge::PassState &pass = bridge.passState();
        pass.nerStoppedEarly = true;
        pass.nerRanOnce = true;
        pass.stitchedLines.insert({0, 1});
        pass.completenessWarnings.append(QStringLiteral("warning"));
        pass.collisionPages.add(QStringLiteral("name"), 0);
    }
};

using Probe = std::function<bool(CopilotBridge &)>;

} // namespace

Q_DECLARE_METATYPE(Probe)

void CopilotBridgeTest::stateSurvival_data()
{
    QTest::addColumn<Probe>("filled");
    QTest::addColumn<bool>("keptByDocumentReset");
    QTest::addColumn<bool>("keptByRunStart");

    const auto row = [](const char *name, Probe p, bool doc, bool run) { QTest::newRow(name) << p << doc << run; };
    row("rectCategories", [](CopilotBridge &b) { return b.rectCategory(0, rectA).has_value(); }, false, false);
    row("rectSources", [](CopilotBridge &b) { return b.rectSource(0, rectA).has_value(); }, false, false);
    row("rectAngles", [](CopilotBridge &b) { return b._angleForRect(0, rectW) == 0.3; }, false, true);
    row("exportRects", [](CopilotBridge &b) { return b.exportRectCount(0) > 0; }, false, false);
    row("pendingRects", [](CopilotBridge &b) { return !b.consumePendingRects(0).rects.isEmpty(); }, false, false);
    row("removedRectKeys", [](CopilotBridge &b) { return b.isRectRemoved(0, rectB); }, false, false);
    row("clearedPageSet", [](CopilotBridge &b) { return b.clearedPages().contains(2); }, false, false);
    row("redactAllStarted", [](CopilotBridge &b) { return b.redactAllStarted(); }, false, true);
    row("nerStoppedEarly", [](CopilotBridge &b) { return b.passState().nerStoppedEarly; }, true, false);
    row("nerRanOnce", [](CopilotBridge &b) { return b.passState().nerRanOnce; }, true, true);
    row("stitchedLines", [](CopilotBridge &b) { return !b.passState().stitchedLines.isEmpty(); }, false, true);
    row("completenessWarnings", [](CopilotBridge &b) { return b.hasCompletenessWarnings(); }, false, true);
    row("collisionPages", [](CopilotBridge &b) { return !b.passState().collisionPages.isEmpty(); }, false, true);
    row("workspaceKeys", [](CopilotBridge &b) { return !b.workspaceKeys().isEmpty(); }, false, true);
    row("canvasKeys", [](CopilotBridge &b) { return b.canvasAt(1) != nullptr; }, false, true);
    row("pageTexts", [](CopilotBridge &b) { return b.pageCount() == 3; }, false, true);
    row("pageWords", [](CopilotBridge &b) { return !b.pageWords(0).isEmpty(); }, false, true);
    row("pageLines", [](CopilotBridge &b) { return !b.pageLines(0).isEmpty(); }, false, true);
    row("pageImagePaths", [](CopilotBridge &b) { return b.pageImagePath(0).has_value(); }, false, true);
    row("mounted page keeps its canvas's bar for export",
        [](CopilotBridge &b) { return b.getExportRects(1).rects == QList<PageRect>{rectB}; }, false, true);
}

void CopilotBridgeTest::stateSurvival()
{
    QFETCH(Probe, filled);
    QFETCH(bool, keptByDocumentReset);
    QFETCH(bool, keptByRunStart);

    {
        Filled f;
        QVERIFY2(filled(f.bridge), "the fixture does not fill this field");
    }
    {
        Filled f;
        f.bridge.resetForNewDocument();
        QCOMPARE(filled(f.bridge), keptByDocumentReset);
    }
    {
        Filled f;
        f.bridge.beginRedactAllRun();
        QCOMPARE(filled(f.bridge), keptByRunStart);
    }
}

void CopilotBridgeTest::resetAdvancesGenerationAndIgnoresOldCanvases()
{
    FakeCanvas canvas;
    CopilotBridge bridge(nullptr);
    bridge.setCanvasKeys({&canvas});
    const quint64 before = bridge.documentGeneration();
    const RedactionStore *oldStore = &bridge.store();

    bridge.resetForNewDocument();
    QVERIFY(bridge.documentGeneration() != before);
    QVERIFY(!bridge.hasActiveDocument());
    QVERIFY(&bridge.store() != oldStore); // a store per document

    // The old document's canvas, still alive, switches a bar on: nothing reaches the new one.
    canvas.addAdHocRects({rectA}, {}, {}, QStringLiteral("ssn"));
    QCOMPARE(bridge.exportRectCount(0), 0);

    // Nor does a canvas that is no longer keyed for its page.
    FakeCanvas other;
    canvas.enabled.clear();
    bridge.setCanvasKeys({&canvas});
    bridge.setCanvasKeys({&other});
    canvas.addAdHocRects({rectA}, {}, {}, QStringLiteral("ssn"));
    QCOMPARE(bridge.exportRectCount(0), 0);
    other.addAdHocRects({rectA}, {}, {}, QStringLiteral("ssn"));
    QCOMPARE(bridge.exportRectCount(0), 1);
}

void CopilotBridgeTest::tagsAreFirstCome()
{
    CopilotBridge bridge(nullptr);
    bridge.placeFoundRects(0, {FoundRect{rectA, QString()}}, QStringLiteral("ssn"));
    bridge.consumePendingRects(0);
    bridge.placeFoundRects(0, {FoundRect{rectA, QString()}}, QStringLiteral("phone"));
    bridge.tagManualRects(0, {rectA, rectB});

    const ExportRectsWithMeta meta = bridge.getExportRectsWithMeta(0);
    QCOMPARE(meta.rects, QList<PageRect>{rectA});
    QCOMPARE(meta.categories, QStringList{QStringLiteral("ssn")});
    QCOMPARE(meta.sources, QStringList{QStringLiteral("auto")});
    QCOMPARE(bridge.rectCategory(0, rectB), QStringLiteral("manual"));
    QCOMPARE(bridge.rectSource(0, rectB), QStringLiteral("manual"));
    QCOMPARE(bridge.exportRectCount(0), 1); // drawn rectangles are not recorded for export

    // A bar a canvas shows that no pass tagged (handed over after a run start) is untagged.
    FakeCanvas canvas;
    canvas.enabled = {rectB};
    bridge.setCanvasKeys({nullptr, &canvas});
    const ExportRectsWithMeta untagged = bridge.getExportRectsWithMeta(1);
    QCOMPARE(untagged.rects, QList<PageRect>{rectB});
    QCOMPARE(untagged.categories, QStringList{QStringLiteral("unclassified")});
    QCOMPARE(untagged.sources, QStringList{QStringLiteral("auto")});
}

void CopilotBridgeTest::angleAppliesOnItsOwnPageOnly()
{
    CopilotBridge bridge(nullptr);
    const QList<QList<OcrElement>> words{{word(rectW, 0.3), word(rectA, 0)}, {}};
    bridge.setPages(test::pagesOf({}, words));
    for (int page : {0, 1})
        bridge.placeFoundRects(page, {FoundRect{rectW, QString()}, FoundRect{rectA, QString()}}, QStringLiteral("ssn"));

    QCOMPARE(bridge.getExportRects(0).angles, (QList<double>{0.3, 0.0}));
    QCOMPARE(bridge.getExportRects(1).angles, (QList<double>{0.0, 0.0}));
    QCOMPARE(bridge.consumePendingRects(0).angles, (QList<double>{0.3, 0.0}));

    // A line with an equal box overwrites the word's angle.
    bridge.setPages(test::pagesOf({}, words, {{word(rectW, -0.5)}}));
    QCOMPARE(bridge._angleForRect(0, rectW), -0.5);
}

void CopilotBridgeTest::nonFiniteOcrInputIsIgnored()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CopilotBridge bridge(nullptr);
    const PageRect broken{nan, 0, 10, 10};
    bridge.setPages(test::pagesOf({}, {{word(rectW, 0, 0), word(rectA, inf, 1), word({0, 0, inf, 4}, 0, 2), word(rectB, 0, 2)}},
                                  {{word(broken), word(rectA), word(rectB)}}));

    const QList<OcrElement> words = bridge.pageWords(0);
    QCOMPARE(words.size(), 3);
    QVERIFY(!words[0].lineIndex.has_value()); // its line was dropped
    QCOMPARE(words[1].lineIndex, 0);          // renumbered past the dropped line
    QCOMPARE(words[1].angle, 0.0);            // a non-finite angle counts as 0
    QCOMPARE(words[2].lineIndex, 1);
    QCOMPARE(bridge.pageLines(0).size(), 2);
    QCOMPARE(bridge._angleForRect(0, rectA), 0.0);

    // A non-finite rectangle never enters the store.
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{broken, QString()}}, QStringLiteral("ssn")), 0);
    bridge.removeRect(0, broken);
    QVERIFY(bridge.getExportRects(0).rects.isEmpty());
}

void CopilotBridgeTest::consumePendingRectsOnce()
{
    CopilotBridge bridge(nullptr);
    bridge.placeFoundRects(0, {FoundRect{rectA, QStringLiteral("Jane")}, FoundRect{rectB, QString()}},
                           QStringLiteral("names"));
    const PendingRects first = bridge.consumePendingRects(0);
    QCOMPARE(first.rects, (QList<PageRect>{rectA, rectB}));
    QCOMPARE(first.labels, (QStringList{QStringLiteral("Jane"), QString()}));
    QCOMPARE(first.angles, (QList<double>{0.0, 0.0}));
    const PendingRects second = bridge.consumePendingRects(0);
    QVERIFY(second.rects.isEmpty() && second.labels.isEmpty() && second.angles.isEmpty());
    QCOMPARE(bridge.getExportRects(0).rects, (QList<PageRect>{rectA, rectB}));
}

void CopilotBridgeTest::pendingComparesWithTheListBeforeTheBatch()
{
    CopilotBridge bridge(nullptr);
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{rectA, QString()}, FoundRect{rectA, QString()}},
                                    QStringLiteral("ssn")),
             2);
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{rectA, QString()}, FoundRect{rectB, QString()}},
                                    QStringLiteral("ssn")),
             1);
    QCOMPARE(bridge.consumePendingRects(0).rects, (QList<PageRect>{rectA, rectA, rectB}));
    QCOMPARE(bridge.getExportRects(0).rects, (QList<PageRect>{rectA, rectB}));
}

void CopilotBridgeTest::hasActiveDocument_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("canvas"); // 0 none, 1 live, 2 gone
    QTest::addColumn<bool>("active");

    QTest::newRow("nothing pushed") << QStringList() << 0 << false;
    QTest::newRow("an empty page text still counts") << QStringList{QString()} << 0 << true;
    QTest::newRow("live canvas without texts") << QStringList() << 1 << true;
    QTest::newRow("canvas gone") << QStringList() << 2 << false;
}

void CopilotBridgeTest::hasActiveDocument()
{
    QFETCH(QStringList, texts);
    QFETCH(int, canvas);
    QFETCH(bool, active);
    CopilotBridge bridge(nullptr);
    auto fake = std::make_unique<FakeCanvas>();
    bridge.setPages(test::pagesOf(texts));
    if (canvas > 0)
        bridge.setCanvasKeys({nullptr, fake.get()});
    if (canvas == 2)
        fake.reset();
    QCOMPARE(bridge.hasActiveDocument(), active);
}

void CopilotBridgeTest::incompletePagesAroundARun()
{
    CopilotBridge bridge(nullptr);
    bridge.setPages(test::pagesOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QVERIFY(bridge.incompletePages().isEmpty());
    bridge.beginRedactAllRun();
    QCOMPARE(bridge.incompletePages(), (QList<int>{0, 1, 2}));
    bridge.finishRedactAllRun();
    QVERIFY(bridge.incompletePages().isEmpty());
    bridge.resetForNewDocument();
    QVERIFY(bridge.incompletePages().isEmpty());
}

void CopilotBridgeTest::perPageReadsAreBoundsChecked()
{
    CopilotBridge bridge(nullptr);
    FakeCanvas canvas;
    bridge.setPages(test::pagesOf({QStringLiteral("only one")}, {{word(rectA)}, {word(rectB)}}));
    bridge.setCanvasKeys({&canvas});

    for (int page : {-1, 2, 1 << 30}) {
        QVERIFY(bridge.pageText(page).isEmpty());
        QVERIFY(bridge.pageWords(page).isEmpty());
        QVERIFY(bridge.pageLines(page).isEmpty());
        QVERIFY(!bridge.pageImagePath(page).has_value());
        QVERIFY(bridge.canvasAt(page) == nullptr);
        QVERIFY(bridge.getExportRects(page).rects.isEmpty());
        QVERIFY(bridge.consumePendingRects(page).rects.isEmpty());
    }
    QCOMPARE(bridge.pageWords(1).size(), 1); // a page without text keeps its words
    QVERIFY(!bridge.pageImagePath(0).has_value());
    QVERIFY(bridge.pageLines(0).isEmpty());
    QVERIFY(bridge.canvasAt(1) == nullptr);
}
