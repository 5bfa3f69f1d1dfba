/*
 * Exercises CopilotBridge together with the RedactionStore it hands out. Found rectangles enter
 * through placeFoundRects, are removed, restored or cleared through the store, and are read back
 * with blackouts, whose order, tags, angles and texts the tests compare. Tests build their own
 * bridge, so no state passes from one to the next apart from the constant rectangles. Two tests
 * are table-driven in a special way: exportRects runs small text scripts, and stateSurvival
 * applies probe functions to a filled fixture before and after a reset.
 */
#include "tst_copilot_bridge.h"

#include "detection/copilot_bridge.h"
#include "redactions.h"
#include "test_pages.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace quendral;

namespace {

// The three boxes differ from each other, because nameOf tells them apart by equality alone.
const PageRect rectA{10, 10, 50, 20};
const PageRect rectB{60, 10, 90, 20};
const PageRect rectW{100, 100, 140, 120}; // an OCR word's box

PageRect named(const QString &name)
{
    // Names other than A and B fall through to rectW, which nameOf prints as "?", so scripts that
    // compare names keep to A and B.
    return name == QLatin1String("A") ? rectA : name == QLatin1String("B") ? rectB : rectW;
}

QString nameOf(const PageRect &r)
{
    // The comparison is exact: a rectangle that came back even slightly changed would print as "?"
    // and fail the row.
    return r == rectA ? QStringLiteral("A") : r == rectB ? QStringLiteral("B") : QStringLiteral("?");
}

QString names(const QList<PageRect> &rects)
{
    // The list order is kept, so an expected "A,B" checks order as well as content; an empty list
    // gives an empty string.
    QStringList out;
    for (const PageRect &r : rects)
        out.append(nameOf(r));
    return out.join(QLatin1Char(','));
}

// Steps like "place 0 A; remove 0 A; clear 0; restore 0 A".
void runScript(CopilotBridge &bridge, const QString &script)
{
    // Remove and restore work on ids, so those steps first look the id up from page and rectangle.
    // An unknown step fails the test, but QFAIL leaves this function alone, and the caller still
    // runs on.
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Trimming drops the blank after each semicolon, which would otherwise become an empty
        // first word and shift the operation and page by one.
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        // value() returns an empty string for a missing word, so "clear 0" needs no rectangle
        // name.
        const QString op = w.value(0);
        const int page = w.value(1).toInt();
        // Places a batch of one, tagged "ssn", the category exportRects later expects on the bars
        // it reads.
        if (op == QLatin1String("place"))
            bridge.placeFoundRects(page, {FoundRect{named(w.value(2)), QStringLiteral("text")}}, QStringLiteral("ssn"));
        else if (op == QLatin1String("remove"))
            bridge.store().remove(bridge.store().detectedId(page, named(w.value(2))));
        else if (op == QLatin1String("restore"))
            bridge.store().restore(bridge.store().detectedId(page, named(w.value(2))));
        else if (op == QLatin1String("clear"))
            bridge.store().clearPage(page);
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
    // The character range is set together with the line index: 0 to 1 spans the single letter "w"
    // in a line's text.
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
    // Doubles near 10 are about 1.8e-15 apart, so adding 1e-13 gives a different number, yet
    // qFuzzyCompare would call the two equal. This pair therefore tells exact comparison from
    // tolerant comparison.
    const PageRect nearlyR{10 + 1e-13, 10, 20, 20};
    // IEEE comparison treats -0.0 and 0.0 as equal although their sign bits differ, so a hash over
    // raw bits would put equal rectangles in different buckets.
    const PageRect negativeZero{-0.0, 0, 5, 5};
    const PageRect zero{0.0, 0, 5, 5};

    QVERIFY(!(r == nearlyR));
    // Both pages get both rectangles, so the one removal below could wrongly spread either to the
    // near-twin on page 0 or to the same box on page 1.
    for (int page : {0, 1})
        bridge.placeFoundRects(page, {FoundRect{r, QString()}, FoundRect{nearlyR, QString()}}, QStringLiteral("ssn"));
    bridge.store().remove(bridge.store().detectedId(0, r));
    QVERIFY(bridge.store().isRemoved(0, r));
    QVERIFY(!bridge.store().isRemoved(0, nearlyR));
    QVERIFY(!bridge.store().isRemoved(1, r));

    QVERIFY(negativeZero == zero);
    // Equal keys must hash equally under the same seed, or a QHash or QSet lookup can miss a
    // stored entry.
    QCOMPARE(qHash(negativeZero, 7), qHash(zero, 7));
    QCOMPARE(qHash(RectKey{3, negativeZero}), qHash(RectKey{3, zero}));
    bridge.placeFoundRects(2, {FoundRect{zero, QString()}}, QStringLiteral("ssn"));
    // The lookup uses the negative-zero form of a box stored with plain zero, which exercises
    // equality and hashing through the store itself.
    bridge.store().remove(bridge.store().detectedId(2, negativeZero));
    QVERIFY(bridge.store().isRemoved(2, zero));
}

void CopilotBridgeTest::exportRects_data()
{
    // "script" is fed to runScript; "page0" is the expected result for page 0 as comma-separated
    // names in order.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("page0");

    QTest::newRow("recorded in the order found") << "place 0 A; place 0 B" << "A,B";
    QTest::newRow("Clear page switches the page's bars off") << "place 0 A; clear 0" << "";
    QTest::newRow("found again after Clear page, it comes back") << "place 0 A; clear 0; place 0 A" << "A";
    QTest::newRow("removed is left out") << "place 0 A; place 0 B; remove 0 A" << "B";
    QTest::newRow("restoring twice is harmless") << "place 0 A; remove 0 A; restore 0 A; restore 0 A" << "A";
    QTest::newRow("removal on another page does not hide") << "place 0 A; place 1 A; remove 1 A" << "A";
    QTest::newRow("clearing another page does not drop") << "place 0 A; place 1 A; clear 1" << "A";
}

void CopilotBridgeTest::exportRects()
{
    QFETCH(QString, script);
    QFETCH(QString, page0);
    CopilotBridge bridge(nullptr);
    runScript(bridge, script);
    // Page 0 alone is read, so the rows with steps on page 1 show that removing or clearing there
    // has no effect here.
    const QList<Redaction> out = bridge.store().blackouts(0);
    QCOMPARE(names(rectsOf(out)), page0);
    for (const Redaction &box : out) {
        // The tags given by placeFoundRects must also outlast the remove and restore steps and a
        // second find after a clear.
        QCOMPARE(box.category, QStringLiteral("ssn"));
        QCOMPARE(box.source, QStringLiteral("auto"));
    }
}

namespace {

// Gives each probed piece of state a value its probe recognises, so that a later reset has
// something to erase.
struct Filled {
    CopilotBridge bridge{nullptr};

    Filled()
    {
        // The word on page 0 has angle 0.3 while the line with the same box has angle 0, and the
        // rectAngles probe still expects 0.3.
        bridge.setPages(test::pagesOf({QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2")},
                                      {{word(rectW, 0.3)}}, {{word(rectW)}}, {QStringLiteral("/tmp/p0.jpg")}));
        // The run has to start before the rest is filled in: starting one drops removed
        // rectangles, cleared pages and nerStoppedEarly, as the table below records.
        bridge.beginRedactAllRun();
        bridge.placeFoundRects(0, {FoundRect{rectA, QStringLiteral("a")}, FoundRect{rectB, QStringLiteral("b")}},
                               QStringLiteral("ssn"));
        bridge.placeFoundRects(1, {FoundRect{rectB, QStringLiteral("b")}}, QStringLiteral("phone"));
        // Removing B while leaving A gives page 0 both a removed key and a bar that still exports.
        bridge.store().remove(bridge.store().detectedId(0, rectB));
        // Page 2 has no bars, so clearing it records a cleared page without disturbing the bars on
        // pages 0 and 1.
        bridge.store().clearPage(2);
        // The pass results are written directly, so the fixture needs no model and no detection
        // pass.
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

// QTest columns keep their values in QVariant, which needs the type declared as a metatype. The
// macro specialises a template in the global namespace, so it has to stand outside the unnamed
// one.
Q_DECLARE_METATYPE(Probe)

void CopilotBridgeTest::stateSurvival_data()
{
    QTest::addColumn<Probe>("filled");
    QTest::addColumn<bool>("keptByDocumentReset");
    QTest::addColumn<bool>("keptByRunStart");

    // The Probe parameter converts each lambda to std::function before it is streamed; a raw
    // lambda would not match the type of the column.
    const auto row = [](const char *name, Probe p, bool doc, bool run) { QTest::newRow(name) << p << doc << run; };
    // A run start keeps the bars and their tags; "Redact all PII" forgets the tags itself, so
    // that it counts only what it finds.
    row("rectCategories", [](CopilotBridge &b) { return b.store().category(0, rectA).has_value(); }, false, true);
    // value(0) yields a default Redaction when the list is empty, so after a document reset the
    // probe returns false instead of indexing past the end.
    row("rectSources",
        [](CopilotBridge &b) { return b.store().blackouts(0).value(0).source == QLatin1String("auto"); }, false, true);
    row("rectAngles", [](CopilotBridge &b) { return b._angleForRect(0, rectW) == 0.3; }, false, true);
    row("exportRects", [](CopilotBridge &b) { return !b.store().blackouts(0).isEmpty(); }, false, true);
    // Removed rectangles and cleared pages survive neither reset, so a new run can bring back bars
    // the user had taken away.
    row("removedRectKeys", [](CopilotBridge &b) { return b.store().isRemoved(0, rectB); }, false, false);
    row("clearedPageSet", [](CopilotBridge &b) { return b.store().clearedPages().contains(2); }, false, false);
    row("redactAllStarted", [](CopilotBridge &b) { return b.redactAllStarted(); }, false, true);
    // The reverse of most rows: this flag outlives a change of document and is dropped when a run
    // starts.
    row("nerStoppedEarly", [](CopilotBridge &b) { return b.passState().nerStoppedEarly; }, true, false);
    // The one piece of state here that both resets keep.
    row("nerRanOnce", [](CopilotBridge &b) { return b.passState().nerRanOnce; }, true, true);
    row("stitchedLines", [](CopilotBridge &b) { return !b.passState().stitchedLines.isEmpty(); }, false, true);
    row("completenessWarnings", [](CopilotBridge &b) { return b.hasCompletenessWarnings(); }, false, true);
    row("collisionPages", [](CopilotBridge &b) { return !b.passState().collisionPages.isEmpty(); }, false, true);
    row("pageTexts", [](CopilotBridge &b) { return b.pageCount() == 3; }, false, true);
    row("pageWords", [](CopilotBridge &b) { return !b.pageWords(0).isEmpty(); }, false, true);
    row("pageLines", [](CopilotBridge &b) { return !b.pageLines(0).isEmpty(); }, false, true);
    row("pageImagePaths", [](CopilotBridge &b) { return b.pageImagePath(0).has_value(); }, false, true);
    row("another page keeps its bar for export",
        [](CopilotBridge &b) { return rectsOf(b.store().blackouts(1)) == QList<PageRect>{rectB}; }, false, true);
}

void CopilotBridgeTest::stateSurvival()
{
    QFETCH(Probe, filled);
    QFETCH(bool, keptByDocumentReset);
    QFETCH(bool, keptByRunStart);

    {
        // Checks the probe before any reset; otherwise a probe that was never true would pass the
        // rows expecting false. Each block builds its own fixture because the resets change it.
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
        // This is the second run start on the fixture, as its constructor already made one, so the
        // state is what a repeated run would meet.
        f.bridge.beginRedactAllRun();
        QCOMPARE(filled(f.bridge), keptByRunStart);
    }
}

void CopilotBridgeTest::resetAdvancesGenerationAndIgnoresOldCanvases()
{
    CopilotBridge bridge(nullptr);
    // The shared handle keeps the old store alive past the reset. That also makes the address
    // check below meaningful, because a freed store's address could be reused by the new one.
    const std::shared_ptr<RedactionStore> old = bridge.storeHandle();
    const quint64 before = bridge.documentGeneration();

    bridge.resetForNewDocument();
    QVERIFY(bridge.documentGeneration() != before);
    QVERIFY(!bridge.hasActiveDocument());
    QVERIFY(&bridge.store() != old.get()); // a store per document

    // A canvas of the old document, still alive, edits the old store: nothing reaches the new one.
    old->draw(0, rectA);
    QCOMPARE(bridge.store().blackouts(0).size(), 0);
}

void CopilotBridgeTest::tagsAreFirstCome()
{
    CopilotBridge bridge(nullptr);
    // The same box is found twice under different categories: one bar results, and the first
    // category stays.
    bridge.placeFoundRects(0, {FoundRect{rectA, QString()}}, QStringLiteral("ssn"));
    bridge.placeFoundRects(0, {FoundRect{rectA, QString()}}, QStringLiteral("phone"));
    bridge.store().draw(0, rectB);

    const QList<Redaction> boxes = bridge.store().blackouts(0);
    QCOMPARE(rectsOf(boxes), (QList<PageRect>{rectA, rectB}));
    QCOMPARE(boxes[0].category, QStringLiteral("ssn"));
    QCOMPARE(boxes[0].source, QStringLiteral("auto"));
    QCOMPARE(boxes[1].category, QStringLiteral("manual"));
    QCOMPARE(boxes[1].source, QStringLiteral("manual"));

    // Untagged, the next find tags it.
    bridge.store().forgetTags();
    // Comparing with nullopt tells a forgotten category from one that is merely an empty string.
    QCOMPARE(bridge.store().category(0, rectA), std::nullopt);
    bridge.placeFoundRects(0, {FoundRect{rectA, QString()}}, QStringLiteral("phone"));
    QCOMPARE(bridge.store().category(0, rectA), QStringLiteral("phone"));
}

void CopilotBridgeTest::angleAppliesOnItsOwnPageOnly()
{
    CopilotBridge bridge(nullptr);
    // Page 1 has no words, so the same two boxes placed there find no angle and get 0, although
    // page 0 knows 0.3 for rectW.
    const QList<QList<OcrElement>> words{{word(rectW, 0.3), word(rectA, 0)}, {}};
    bridge.setPages(test::pagesOf({}, words));
    for (int page : {0, 1})
        bridge.placeFoundRects(page, {FoundRect{rectW, QString()}, FoundRect{rectA, QString()}}, QStringLiteral("ssn"));

    QCOMPARE(anglesOf(bridge.store().blackouts(0)), (QList<double>{0.3, 0.0}));
    QCOMPARE(anglesOf(bridge.store().blackouts(1)), (QList<double>{0.0, 0.0}));

    // A line with an equal box overwrites the word's angle, on the bar already placed too.
    bridge.setPages(test::pagesOf({}, words, {{word(rectW, -0.5)}}));
    QCOMPARE(bridge._angleForRect(0, rectW), -0.5);
    // The bars were placed before this second setPages call, so their angle follows the current
    // page data; rectA has no line and keeps 0.
    QCOMPARE(anglesOf(bridge.store().blackouts(0)), (QList<double>{-0.5, 0.0}));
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
    // The word itself stays, because its own box is finite; just its link to the missing line is
    // cleared.
    QVERIFY(!words[0].lineIndex.has_value()); // its line was dropped
    QCOMPARE(words[1].lineIndex, 0);          // renumbered past the dropped line
    QCOMPARE(words[1].angle, 0.0);            // a non-finite angle counts as 0
    QCOMPARE(words[2].lineIndex, 1);
    QCOMPARE(bridge.pageLines(0).size(), 2);
    QCOMPARE(bridge._angleForRect(0, rectA), 0.0);

    // A non-finite rectangle never enters the store.
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{broken, QString()}}, QStringLiteral("ssn")), 0);
    // Removing and drawing must cope with the broken box as well, since neither goes through
    // placeFoundRects.
    bridge.store().remove(bridge.store().detectedId(0, broken));
    bridge.store().draw(0, broken);
    QVERIFY(rectsOf(bridge.store().blackouts(0)).isEmpty());
}

void CopilotBridgeTest::aBatchPlacesEachRectangleOnce()
{
    CopilotBridge bridge(nullptr);
    QStringList texts;
    // The return value counts new bars, while the texts list the matches behind them: two finds on
    // one box give 1 and "Jane" twice.
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{rectA, QStringLiteral("Jane")}, FoundRect{rectA, QStringLiteral("Jane")}},
                                    QStringLiteral("names"), &texts),
             1);
    QCOMPARE(texts, (QStringList{QStringLiteral("Jane"), QStringLiteral("Jane")}));
    // rectA is already there, so this batch adds rectB alone and returns 1.
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{rectA, QString()}, FoundRect{rectB, QString()}}, QStringLiteral("ssn")),
             1);
    // Nothing new: the reply lists none of them.
    texts.clear();
    // The list was emptied just before, so staying empty shows that this call reported nothing.
    QCOMPARE(bridge.placeFoundRects(0, {FoundRect{rectB, QString()}}, QStringLiteral("ssn"), &texts), 0);
    QVERIFY(texts.isEmpty());
    const QList<Redaction> boxes = bridge.store().blackouts(0);
    QCOMPARE(rectsOf(boxes), (QList<PageRect>{rectA, rectB}));
    // The bar on rectA keeps "Jane" although the second batch offered it an empty text.
    QCOMPARE(textsOf(boxes), (QStringList{QStringLiteral("Jane"), QString()}));
}

void CopilotBridgeTest::hasActiveDocument_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("active");

    QTest::newRow("nothing pushed") << QStringList() << false;
    // One page with empty text is a document, for example a scan without recognised words; no
    // pages at all is none.
    QTest::newRow("an empty page text still counts") << QStringList{QString()} << true;
}

void CopilotBridgeTest::hasActiveDocument()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, active);
    CopilotBridge bridge(nullptr);
    bridge.setPages(test::pagesOf(texts));
    QCOMPARE(bridge.hasActiveDocument(), active);
}

void CopilotBridgeTest::incompletePagesAroundARun()
{
    CopilotBridge bridge(nullptr);
    bridge.setPages(test::pagesOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QVERIFY(bridge.incompletePages().isEmpty());
    bridge.beginRedactAllRun();
    // Starting a run marks all three pages incomplete, and finishing it clears the marks even
    // though no pass ran in between.
    QCOMPARE(bridge.incompletePages(), (QList<int>{0, 1, 2}));
    bridge.finishRedactAllRun();
    QVERIFY(bridge.incompletePages().isEmpty());
    bridge.resetForNewDocument();
    QVERIFY(bridge.incompletePages().isEmpty());
}

void CopilotBridgeTest::perPageReadsAreBoundsChecked()
{
    CopilotBridge bridge(nullptr);
    // One text but two pages of words, so the page count follows the longer list and page 1 is
    // valid.
    bridge.setPages(test::pagesOf({QStringLiteral("only one")}, {{word(rectA)}, {word(rectB)}}));

    // One below the range, one just past the last page, and one far beyond it.
    for (int page : {-1, 2, 1 << 30}) {
        QVERIFY(bridge.pageText(page).isEmpty());
        QVERIFY(bridge.pageWords(page).isEmpty());
        QVERIFY(bridge.pageLines(page).isEmpty());
        QVERIFY(!bridge.pageImagePath(page).has_value());
        QVERIFY(bridge.store().redactions(page).isEmpty());
    }
    QCOMPARE(bridge.pageWords(1).size(), 1); // a page without text keeps its words
    // The page exists but has no image, which reads as nullopt and not as an empty path.
    QVERIFY(!bridge.pageImagePath(0).has_value());
    QVERIFY(bridge.pageLines(0).isEmpty());
}
