/*
 * Checks what happens to a page's redaction boxes when they are placed, switched, removed, cleared
 * and undone. Each test starts with a store of its own and one or more canvas states on it;
 * changes go in through the state, the store or the free toggle functions, and results are read
 * back from both. Tables write boxes as letters and compare them as joined names, so order counts
 * too. Being on and being removed are separate marks of a box: one that is removed does not black
 * out even while it is on.
 */
#include "tst_canvas_state.h"

#include "canvas_fixture.h"
#include "detection/redaction_toggles.h"
#include "redactions.h"
#include "services/ecma_regex.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quendral;

namespace {

// A canvas of page 0 on a store of its own, as the workspace makes one on the document's.
struct Canvas {
    // Shared with `state`, so a test can change the store directly and see the effect through the
    // canvas.
    std::shared_ptr<RedactionStore> store = std::make_shared<RedactionStore>();
    // Declared ahead of `state`, which is given its address: members are destroyed in reverse
    // order, so the recorder outlives the state.
    RecordingHaptics haptics;
    std::unique_ptr<ManualRedactionCanvasState> state;

    // `placed` are on the page before, as an earlier pass found them.
    explicit Canvas(const QList<Redaction> &placed = {})
        : state(std::make_unique<ManualRedactionCanvasState>(store, 0, &haptics))
    {
        // The state exists by now, so these boxes reach it through the store and not at its
        // construction.
        store->place(0, placed);
    }

    // The named rectangles the store holds removed.
    QString removedNames() const
    {
        // Tries all 26 names instead of the boxes placed, so the result is alphabetical and a
        // rectangle without a letter would be left out.
        QStringList names;
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (store->isRemoved(0, namedRect(QString(QChar(c)))))
                names.append(QString(QChar(c)));
        }
        return names.join(QLatin1Char(','));
    }
};

// Takes the order from the canvas and each flag from the store, by the box's id. A removed box can
// still be on, so the flags say nothing of removal.
QList<bool> onFlags(const Canvas &c)
{
    QList<bool> flags;
    for (qsizetype i = 0; i < c.state->detected().size(); ++i)
        flags.append(c.store->isOn(c.state->detected()[i].id));
    return flags;
}

// Keeps the list's order and drops inactive boxes: A,B with B removed gives "A".
QString activeNames(const QList<Redaction> &boxes)
{
    QList<PageRect> rects;
    for (const Redaction &r : boxes) {
        if (r.isActive())
            rects.append(r.rect);
    }
    return rectNames(rects);
}

} // namespace

// `count` is what place() returns, which takes in boxes added and boxes switched on again. `rects`
// and `enabled` describe the whole page afterwards, in order.
void CanvasStateTest::placing_data()
{
    QTest::addColumn<QString>("placedBefore");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<bool>("removeFirst");
    QTest::addColumn<QString>("added");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("rects");
    QTest::addColumn<QList<bool>>("enabled");

    QTest::newRow("equal to an enabled one adds nothing") << "A" << false << false << "A" << 0 << "A"
                                                          << QList<bool>{true};
    QTest::newRow("given twice in one call is added once") << "" << false << false << "B,B" << 1 << "B"
                                                           << QList<bool>{true};
    QTest::newRow("equal to a disabled one re-enables it") << "A" << true << false << "A" << 1 << "A"
                                                           << QList<bool>{true};
    // Differs from the row above only by the removal: a box that Clear page switched off comes
    // back on when placed again, a removed one does not and is not counted.
    QTest::newRow("a removed one stays disabled") << "A" << true << true << "A" << 0 << "A" << QList<bool>{false};
    // C is new and goes last; A is there already and on, so the count is 1.
    QTest::newRow("appended after the earlier ones") << "A,B" << false << false << "C,A" << 1 << "A,B,C"
                                                     << QList<bool>{true, true, true};
}

void CanvasStateTest::placing()
{
    QFETCH(QString, placedBefore);
    QFETCH(bool, clearFirst);
    QFETCH(bool, removeFirst);
    QFETCH(QString, added);
    QFETCH(int, count);
    QFETCH(QString, rects);
    QFETCH(QList<bool>, enabled);

    // The category "name" here and "ssn" below tell afterwards which of the two placings a box
    // came from.
    Canvas c(foundBoxes(namedRects(placedBefore), {}, QStringLiteral("name")));
    if (clearFirst)
        c.state->clearPage();
    if (removeFirst)
        c.state->removeAiRect(namedRect(QStringLiteral("A")));
    // Set up after the clearing and the removal, so that only signals from place() are counted.
    QSignalSpy changed(c.state.get(), &ManualRedactionCanvasState::changed);

    QCOMPARE(c.store->place(0, foundBoxes(namedRects(added), {}, QStringLiteral("ssn"))), count);
    QCOMPARE(rectNames(rectsOf(c.state->detected())), rects);
    QCOMPARE(onFlags(c), enabled);
    // One signal for the whole call, and none when nothing changed.
    QCOMPARE(changed.count(), count > 0 ? 1 : 0);
    // A box placed before keeps its category, also when it is switched on again.
    const QList<Redaction> detected = c.state->detected();
    for (int i = 0; i < detected.size(); ++i) {
        // With "A,B" before and "C,A" added, indexes 0 and 1 expect "name" and index 2 expects
        // "ssn".
        QCOMPARE(detected[i].category,
                 i < namedRects(placedBefore).size() ? QStringLiteral("name") : QStringLiteral("ssn"));
    }
}

void CanvasStateTest::showsWhatWasPlacedBeforeItWasMade()
{
    const PageRect a = namedRect(QStringLiteral("A"));
    const PageRect b = namedRect(QStringLiteral("B"));
    auto store = std::make_shared<RedactionStore>();
    store->place(0, foundBoxes({a, b}, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("ssn"), {0, 0.25}));
    // Removed before any canvas exists, so the canvases below can know of the removal, and of its
    // undo step, only from the store.
    store->remove(store->detectedId(0, a));

    const ManualRedactionCanvasState later(store, 0);
    QCOMPARE(rectNames(rectsOf(later.detected())), QStringLiteral("A,B"));
    QCOMPARE(textsOf(later.detected()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(anglesOf(later.detected()), (QList<double>{0.0, 0.25}));
    QCOMPARE(activeNames(later.detected()), QStringLiteral("B"));
    QCOMPARE(later.detected()[0].state, RedactionState::removed);
    // The page's history came with it: undo on the canvas takes the removal back.
    ManualRedactionCanvasState canvas(store, 0);
    QVERIFY(canvas.canUndo());
    canvas.undo();
    // The undo was made on `canvas`, yet `later` shows it, since both work on the same store.
    QCOMPARE(activeNames(later.detected()), QStringLiteral("A,B"));
}

void CanvasStateTest::toggleRectsByText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("switched"); // names of the rectangles switched off

    // Labels: A "Smith", B "John Smith Jr.", C "Jo", D "Smithers", E "Kim,", F "Kimball,",
    // G "SSN 123-45-6789". Reveal
    // takes the words redact takes for the same text.
    QTest::newRow("each word of the text, OCR punctuation ignored") << "David Kim" << "E";
    QTest::newRow("a word is taken whole, never inside a longer one") << "SMITH" << "A,B";
    QTest::newRow("a short word is no longer word's start") << "Kim" << "E";
    // "Jo" alone finds C, as the next row shows; beside "smith" it is passed over, so C stays on.
    QTest::newRow("a short word of several is not matched alone") << "jo smith" << "A,B";
    QTest::newRow("a one-word text of two letters matches exactly") << "Jo" << "C";
    // No label has the word "Kimbal", so the looser match applies and takes "Kim," as well as
    // "Kimball,".
    QTest::newRow("a near word only where none matches exactly") << "Kimbal" << "E,F";
    QTest::newRow("the empty text matches nothing") << "" << "";
    QTest::newRow("filler words alone match nothing") << "the" << "";
    // The separator is U+00A0 and not a plain space; unless it splits the text there is no word
    // "kim" to find E.
    QTest::newRow("no-break space separates words") << QString::fromUtf8("doe\u00A0kim") << "E";
    QTest::newRow("nothing matches") << "doe" << "";
    // The label goes on with "-6789" after "123-45", so the outer spaces of the text cannot be
    // part of the match.
    QTest::newRow("a text without letters is found as written") << " 123-45 " << "G";
}

void CanvasStateTest::toggleRectsByText()
{
    QFETCH(QString, text);
    QFETCH(QString, switched);
    const QStringList labels{QStringLiteral("Smith"),    QStringLiteral("John Smith Jr."), QStringLiteral("Jo"),
                             QStringLiteral("Smithers"), QStringLiteral("Kim,"),           QStringLiteral("Kimball,"),
                             QStringLiteral("SSN 123-45-6789")};
    Canvas c(foundBoxes(namedRects(QStringLiteral("A,B,C,D,E,F,G")), labels));
    QSet<QString> changedLabels;
    // All boxes start on and `false` switches off, so each match is a change and the count equals
    // the number of names in `switched`.
    const int count = toggleRedactionsByText(*c.store, 0, text, false, changedLabels);

    const QList<PageRect> off = namedRects(switched);
    QCOMPARE(count, off.size());
    QSet<QString> expectedLabels;
    for (int i = 0; i < labels.size(); ++i) {
        const bool isOff = off.contains(c.state->detected()[i].rect);
        QCOMPARE(c.store->isOn(c.state->detected()[i].id), !isOff);
        // The set receives the label as it stands: "David Kim" adds "Kim," with its comma.
        if (isOff)
            expectedLabels.insert(labels[i]);
    }
    QCOMPARE(changedLabels, expectedLabels);
}

void CanvasStateTest::togglingToTheCurrentStateChangesNothing()
{
    Canvas c(foundBoxes(namedRects(QStringLiteral("A")), {QStringLiteral("Jane")}));
    QSignalSpy changed(c.state.get(), &ManualRedactionCanvasState::changed);
    // Filled beforehand to show that the functions leave earlier entries in the set they are
    // given.
    QSet<QString> labels{QStringLiteral("earlier")};
    QCOMPARE(toggleRedactionsByText(*c.store, 0, QStringLiteral("jane"), true, labels), 0);
    QCOMPARE(toggleRedactionsAfterLabel(*c.store, 0, QStringLiteral("jane"), true, labels), 0);
    QCOMPARE(labels, QSet<QString>{QStringLiteral("earlier")});
    QCOMPARE(changed.count(), 0);
}

void CanvasStateTest::toggleRectsByPattern()
{
    Canvas c(foundBoxes(namedRects(QStringLiteral("A,B,C")),
                        {QStringLiteral("SSN 123-45-6789"), QStringLiteral("ssn"), QString()}));
    QSet<QString> labels;
    // The pattern may match inside a label: "123-45" within "SSN 123-45-6789" is enough.
    QCOMPARE(toggleRedactionsByPattern(*c.store, 0, ecmaRegex(QStringLiteral("\\d{3}-\\d{2}")), false, labels), 1);
    QCOMPARE(labels, QSet<QString>{QStringLiteral("SSN 123-45-6789")});
    QCOMPARE(onFlags(c), (QList<bool>{false, true, true}));
}

// `switched` holds indexes into `labels`. The box switched is the one after a matching label, not
// the label's own box.
void CanvasStateTest::toggleRectsByLabelAdjacency_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("switched");

    QTest::newRow("each matching label switches the next value")
        << QStringList{"Account No:", "12345", "Account holder", "Doe"} << QList<int>{1, 3};
    // The words are those of the next row; the colon alone decides whether so long a text counts
    // as a label.
    QTest::newRow("a long label without a colon does not count")
        << QStringList{"account details for the holder below", "x"} << QList<int>{};
    QTest::newRow("a long label with a colon counts")
        << QStringList{"account details for the holder below:", "x"} << QList<int>{1};
    // Box 1 is the value of box 0 and also the label of box 2, so being switched off does not stop
    // a box from acting as a label.
    QTest::newRow("a chain switches each following rectangle")
        << QStringList{"Account:", "Account:", "x"} << QList<int>{1, 2};
    // No box follows it, so there is no value to switch.
    QTest::newRow("the last rectangle is never a label") << QStringList{"x", "Account:"} << QList<int>{};
}

void CanvasStateTest::toggleRectsByLabelAdjacency()
{
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, switched);
    QList<PageRect> rects;
    for (int i = 0; i < labels.size(); ++i)
        rects.append(namedRect(QString(QChar('A' + i))));
    Canvas c(foundBoxes(rects, labels));
    QSet<QString> changedLabels;
    QCOMPARE(toggleRedactionsAfterLabel(*c.store, 0, QStringLiteral("ACCOUNT"), false, changedLabels),
             switched.size());
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(c.store->isOn(c.state->detected()[i].id), !switched.contains(i));
}

void CanvasStateTest::togglesIgnoreRemoval()
{
    Canvas c(foundBoxes(namedRects(QStringLiteral("A")), {QStringLiteral("Jane")}));
    // Switches the box off, which gives the toggle below something to change; a box already on
    // would count 0.
    c.state->clearPage();
    c.state->removeAiRect(namedRect(QStringLiteral("A")));
    QSet<QString> labels;
    // Counts 1 although the box is removed, because the toggle changes only whether it is on.
    // place() differs: it leaves a removed box off.
    QCOMPARE(toggleRedactionsByText(*c.store, 0, QStringLiteral("jane"), true, labels), 1);
    QVERIFY(c.store->isOn(c.state->detected()[0].id));
    // The box is on again but still removed, so nothing is blacked out.
    QVERIFY(c.state->blackouts().isEmpty());
    c.state->undo(); // the switch, a step of its own
    c.state->undo(); // the removal
    // The removal is gone, but the box is off again from Clear page, so one more undo is needed.
    QVERIFY(c.state->blackouts().isEmpty());
    c.state->undo(); // Clear page
    QCOMPARE(rectNames(rectsOf(c.state->blackouts())), QStringLiteral("A"));
}

// X is the detected box present from the start, other letters are drawn, and drawn boxes are
// removed and restored by index. `drawn` includes removed boxes, `activeDrawn` leaves them out.
void CanvasStateTest::undoRedo_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<QString>("activeDrawn");
    QTest::addColumn<QString>("removedDetected");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");

    QTest::newRow("undo takes the last drawing back") << "draw A; draw B; undo" << "A" << "A" << "" << true << true;
    QTest::newRow("redo brings it back") << "draw A; draw B; undo; redo" << "A,B" << "A,B" << "" << true << false;
    QTest::newRow("a new drawing after undo empties redo")
        << "draw A; draw B; undo; draw C" << "A,C" << "A,C" << "" << true << false;
    // Before the undo the list is A,B,A with B removed. The undo must take the last A, not the
    // first, and leave B removed.
    QTest::newRow("undoing a drawing removes the last equal box")
        << "draw A; draw B; rmDrawn 1; draw A; undo" << "A,B" << "A" << "" << true << true;
    QTest::newRow("redo of the same drawing appends it again")
        << "draw A; draw B; rmDrawn 1; draw A; undo; redo" << "A,B,A" << "A,A" << "" << true << false;
    QTest::newRow("removal of a drawn box undone and redone")
        << "draw A; rmDrawn 0; undo; redo" << "A" << "" << "" << true << false;
    QTest::newRow("restoration of a drawn box undone")
        << "draw A; rmDrawn 0; rsDrawn 0; undo" << "A" << "" << "" << true << true;
    QTest::newRow("removal of a detected box undone and redone") << "rmAi X; undo; redo" << "" << "" << "X" << true
                                                                 << false;
    QTest::newRow("restoration of a detected box undone")
        << "rmAi X; rsAi X; undo" << "" << "" << "X" << true << true;
    // Clear page empties the drawn list, and its undo must restore each box's state too: A comes
    // back removed, not active.
    QTest::newRow("clear page undone brings its boxes back as they were")
        << "draw A; rmDrawn 0; clear; undo" << "A" << "" << "" << true << true;
    // The box removed before the clearing had index 0, and B now takes that index; it must not
    // inherit the removal.
    QTest::newRow("after clear page a new box is active")
        << "draw A; rmDrawn 0; clear; draw B; undo; redo" << "B" << "B" << "" << true << false;
    // The two undos take back B and then the clearing, which returns A. X stays removed, since its
    // removal is an earlier step.
    QTest::newRow("clear page is a step of its own")
        << "rmAi X; draw A; clear; draw B; undo; undo" << "A" << "A" << "X" << true << true;
}

void CanvasStateTest::undoRedo()
{
    QFETCH(QString, script);
    QFETCH(QString, drawn);
    QFETCH(QString, activeDrawn);
    QFETCH(QString, removedDetected);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);

    Canvas c(foundBoxes({namedRect(QStringLiteral("X"))}));
    // Trimming drops the space after each semicolon, without which " draw B" would split into an
    // empty operation first. An unknown or empty step fails the row.
    for (const QString &step : script.split(QLatin1Char(';'))) {
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString op = w[0];
        if (op == QLatin1String("draw"))
            c.state->addDrawnRect(namedRect(w[1]));
        else if (op == QLatin1String("rmDrawn"))
            c.state->removeDrawnRect(w[1].toInt());
        else if (op == QLatin1String("rsDrawn"))
            c.state->restoreDrawnRect(w[1].toInt());
        else if (op == QLatin1String("rmAi"))
            c.state->removeAiRect(namedRect(w[1]));
        else if (op == QLatin1String("rsAi"))
            c.state->restoreAiRect(namedRect(w[1]));
        else if (op == QLatin1String("undo"))
            c.state->undo();
        else if (op == QLatin1String("redo"))
            c.state->redo();
        else if (op == QLatin1String("clear"))
            c.state->clearPage();
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(rectNames(rectsOf(c.state->drawn())), drawn);
    QCOMPARE(activeNames(c.state->drawn()), activeDrawn);
    // Asked of the store by rectangle, while the drawn boxes above are read from the canvas.
    QCOMPARE(c.removedNames(), removedDetected);
    QCOMPARE(c.state->canUndo(), canUndo);
    QCOMPARE(c.state->canRedo(), canRedo);
}

void CanvasStateTest::hapticPulses()
{
    Canvas c;
    QSignalSpy history(c.state.get(), &ManualRedactionCanvasState::undoStackChanged);
    // On an empty page there is nothing to undo, redo or clear, so these three calls must neither
    // pulse nor signal.
    c.state->undo();
    c.state->redo();
    c.state->clearPage();
    QVERIFY(c.haptics.pulses.isEmpty());
    QCOMPARE(history.count(), 0);

    // Drawing mode is not part of the history, so this call is missing from the five signals
    // counted at the end.
    c.state->toggleDrawing();
    QVERIFY(c.state->isDrawing());
    c.state->addDrawnRect(namedRect(QStringLiteral("A")));
    c.state->undo();
    c.state->redo();
    // Goes to the store directly, and the canvas still signals it as a change of history.
    c.store->place(0, foundBoxes({namedRect(QStringLiteral("B"))}, {}, QStringLiteral("ssn")));
    c.state->clearPage();
    // Pulses are compared in the order they came: three light ones, then two medium ones, with no
    // selection click among them.
    QCOMPARE(c.haptics.pulses, (QStringList{"light", "light", "light", "medium", "medium"}));
    // The drawing, its undo and redo, the placing and Clear page.
    QCOMPARE(history.count(), 5);
}
