#include "tst_canvas_state.h"

#include "canvas_fixture.h"
#include "services/ecma_regex.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quendral;

namespace {

// A canvas of page 0 bound to a store of its own, as the engine binds it to the document's.
struct Canvas {
    std::shared_ptr<RedactionStore> store = std::make_shared<RedactionStore>();
    RecordingHaptics haptics;
    std::unique_ptr<ManualRedactionCanvasState> state;

    explicit Canvas(const PendingRects &handOver = {})
        : state(std::make_unique<ManualRedactionCanvasState>(0, handOver, &haptics))
    {
        state->attachStore(store, 0);
    }

    // The named rectangles the store holds removed.
    QString removedNames() const
    {
        QStringList names;
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (store->isRemoved(0, namedRect(QString(QChar(c)))))
                names.append(QString(QChar(c)));
        }
        return names.join(QLatin1Char(','));
    }
};

PendingRects handOver(const QList<PageRect> &rects, const QStringList &labels = {})
{
    PendingRects p;
    p.rects = rects;
    p.labels = labels;
    return p;
}

QList<bool> enabledFlags(const ManualRedactionCanvasState &s)
{
    QList<bool> flags;
    for (int i = 0; i < s.aiRects().size(); ++i)
        flags.append(s.isAiEnabledAt(i));
    return flags;
}

} // namespace

void CanvasStateTest::addAdHocRects_data()
{
    QTest::addColumn<QString>("handedOver");
    QTest::addColumn<bool>("disableFirst");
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
    QTest::newRow("a removed one stays disabled") << "A" << true << true << "A" << 0 << "A" << QList<bool>{false};
    QTest::newRow("appended after the handed-over ones") << "A,B" << false << false << "C,A" << 1 << "A,B,C"
                                                         << QList<bool>{true, true, true};
}

void CanvasStateTest::addAdHocRects()
{
    QFETCH(QString, handedOver);
    QFETCH(bool, disableFirst);
    QFETCH(bool, removeFirst);
    QFETCH(QString, added);
    QFETCH(int, count);
    QFETCH(QString, rects);
    QFETCH(QList<bool>, enabled);

    Canvas c(handOver(namedRects(handedOver)));
    if (disableFirst)
        c.state->disableAllAiRects();
    if (removeFirst)
        c.state->removeAiRect(namedRect(QStringLiteral("A")));
    QSignalSpy changed(c.state.get(), &ManualRedactionCanvasState::changed);

    QCOMPARE(c.state->addAdHocRects(namedRects(added), {}, {}, QStringLiteral("ssn")), count);
    QCOMPARE(rectNames(c.state->aiRects()), rects);
    QCOMPARE(enabledFlags(*c.state), enabled);
    QCOMPARE(changed.count(), count > 0 ? 1 : 0);
    const qsizetype n = c.state->aiRects().size();
    QCOMPARE(c.state->aiLabels().size(), n);
    QCOMPARE(c.state->aiCategories().size(), n);
    QCOMPARE(c.state->aiAngles().size(), n);
    // Handed-over rectangles have no category; a re-enabled one keeps its own.
    for (int i = 0; i < n; ++i)
        QCOMPARE(c.state->aiCategories()[i], i < namedRects(handedOver).size() ? QString() : QStringLiteral("ssn"));
}

void CanvasStateTest::shortLabelsAndAnglesGiveDefaults()
{
    Canvas c;
    c.state->addAdHocRects(namedRects(QStringLiteral("A,B,C")), {QStringLiteral("a")}, {0.5}, QStringLiteral("phone"));
    QCOMPARE(c.state->aiLabels(), (QStringList{QStringLiteral("a"), QString(), QString()}));
    QCOMPARE(c.state->aiAngles(), (QList<double>{0.5, 0.0, 0.0}));
    QCOMPARE(c.state->aiCategories(), QStringList(3, QStringLiteral("phone")));
}

void CanvasStateTest::handOverFillsTheParallelLists()
{
    PendingRects p = handOver(namedRects(QStringLiteral("A,B")), {QStringLiteral("a")});
    p.angles = {0.25};
    Canvas c(p);
    QCOMPARE(rectNames(c.state->aiRects()), QStringLiteral("A,B"));
    QCOMPARE(c.state->aiLabels(), (QStringList{QStringLiteral("a"), QString()}));
    QCOMPARE(c.state->aiAngles(), (QList<double>{0.25, 0.0}));
    QCOMPARE(c.state->aiCategories(), QStringList(2, QString()));
    QCOMPARE(enabledFlags(*c.state), (QList<bool>{true, true}));
    // Appends after a short labels list land at their own index.
    c.state->addAdHocRects({namedRect(QStringLiteral("C"))}, {QStringLiteral("c")}, {}, QStringLiteral("ssn"));
    QCOMPARE(c.state->aiLabels().value(2), QStringLiteral("c"));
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
    QTest::newRow("a short word of several is not matched alone") << "jo smith" << "A,B";
    QTest::newRow("a one-word text of two letters matches exactly") << "Jo" << "C";
    QTest::newRow("a near word only where none matches exactly") << "Kimbal" << "E,F";
    QTest::newRow("the empty text matches nothing") << "" << "";
    QTest::newRow("filler words alone match nothing") << "the" << "";
    QTest::newRow("no-break space separates words") << QString::fromUtf8("doe\u00A0kim") << "E";
    QTest::newRow("nothing matches") << "doe" << "";
    QTest::newRow("a text without letters is found as written") << " 123-45 " << "G";
}

void CanvasStateTest::toggleRectsByText()
{
    QFETCH(QString, text);
    QFETCH(QString, switched);
    const QStringList labels{QStringLiteral("Smith"),    QStringLiteral("John Smith Jr."), QStringLiteral("Jo"),
                             QStringLiteral("Smithers"), QStringLiteral("Kim,"),           QStringLiteral("Kimball,"),
                             QStringLiteral("SSN 123-45-6789")};
    Canvas c(handOver(namedRects(QStringLiteral("A,B,C,D,E,F,G")), labels));
    QSet<QString> changedLabels;
    const int count = c.state->toggleRectsByText(text, false, changedLabels);

    const QList<PageRect> off = namedRects(switched);
    QCOMPARE(count, off.size());
    QSet<QString> expectedLabels;
    for (int i = 0; i < labels.size(); ++i) {
        const bool isOff = off.contains(c.state->aiRects()[i]);
        QCOMPARE(c.state->isAiEnabledAt(i), !isOff);
        if (isOff)
            expectedLabels.insert(labels[i]);
    }
    QCOMPARE(changedLabels, expectedLabels);
}

void CanvasStateTest::togglingToTheCurrentStateChangesNothing()
{
    Canvas c(handOver(namedRects(QStringLiteral("A")), {QStringLiteral("Jane")}));
    QSignalSpy changed(c.state.get(), &ManualRedactionCanvasState::changed);
    QSet<QString> labels{QStringLiteral("earlier")};
    QCOMPARE(c.state->toggleRectsByText(QStringLiteral("jane"), true, labels), 0);
    QCOMPARE(c.state->toggleRectsByLabelAdjacency(QStringLiteral("jane"), true, labels), 0);
    QCOMPARE(labels, QSet<QString>{QStringLiteral("earlier")});
    QCOMPARE(changed.count(), 0);
}

void CanvasStateTest::toggleRectsByPattern()
{
    Canvas c(handOver(namedRects(QStringLiteral("A,B,C")),
                      {QStringLiteral("SSN 123-45-6789"), QStringLiteral("ssn"), QString()}));
    QSet<QString> labels;
    QCOMPARE(c.state->toggleRectsByPattern(ecmaRegex(QStringLiteral("\\d{3}-\\d{2}")), false, labels), 1);
    QCOMPARE(labels, QSet<QString>{QStringLiteral("SSN 123-45-6789")});
    QCOMPARE(enabledFlags(*c.state), (QList<bool>{false, true, true}));
}

void CanvasStateTest::toggleRectsByLabelAdjacency_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("switched");

    QTest::newRow("each matching label switches the next value")
        << QStringList{"Account No:", "12345", "Account holder", "Doe"} << QList<int>{1, 3};
    QTest::newRow("a long label without a colon does not count")
        << QStringList{"account details for the holder below", "x"} << QList<int>{};
    QTest::newRow("a long label with a colon counts")
        << QStringList{"account details for the holder below:", "x"} << QList<int>{1};
    QTest::newRow("a chain switches each following rectangle")
        << QStringList{"Account:", "Account:", "x"} << QList<int>{1, 2};
    QTest::newRow("the last rectangle is never a label") << QStringList{"x", "Account:"} << QList<int>{};
}

void CanvasStateTest::toggleRectsByLabelAdjacency()
{
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, switched);
    QList<PageRect> rects;
    for (int i = 0; i < labels.size(); ++i)
        rects.append(namedRect(QString(QChar('A' + i))));
    Canvas c(handOver(rects, labels));
    QSet<QString> changedLabels;
    QCOMPARE(c.state->toggleRectsByLabelAdjacency(QStringLiteral("ACCOUNT"), false, changedLabels),
             switched.size());
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(c.state->isAiEnabledAt(i), !switched.contains(i));
}

void CanvasStateTest::togglesIgnoreRemoval()
{
    Canvas c(handOver(namedRects(QStringLiteral("A")), {QStringLiteral("Jane")}));
    c.state->disableAllAiRects();
    c.state->removeAiRect(namedRect(QStringLiteral("A")));
    QSet<QString> labels;
    QCOMPARE(c.state->toggleRectsByText(QStringLiteral("jane"), true, labels), 1);
    QVERIFY(c.state->isAiEnabledAt(0));
    QVERIFY(c.state->activeAiRects().isEmpty());
    c.state->undo(); // takes the removal back
    QCOMPARE(rectNames(c.state->activeAiRects()), QStringLiteral("A"));
}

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
    QTest::newRow("clear page never brings a cleared box back")
        << "draw A; rmDrawn 0; clear; undo; undo" << "" << "" << "" << false << false;
    QTest::newRow("after clear page a new box is active")
        << "draw A; rmDrawn 0; clear; draw B; undo; redo" << "B" << "B" << "" << true << false;
    QTest::newRow("clear page keeps a detected removal undoable")
        << "rmAi X; draw A; clear; draw B; undo; undo" << "" << "" << "" << false << true;
}

void CanvasStateTest::undoRedo()
{
    QFETCH(QString, script);
    QFETCH(QString, drawn);
    QFETCH(QString, activeDrawn);
    QFETCH(QString, removedDetected);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);

    Canvas c(handOver({namedRect(QStringLiteral("X"))}));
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
        else if (op == QLatin1String("clear")) {
            c.state->clearAll();
            c.state->disableAllAiRects();
        } else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(rectNames(c.state->drawnRects()), drawn);
    QCOMPARE(rectNames(c.state->activeManualRects()), activeDrawn);
    QCOMPARE(c.removedNames(), removedDetected);
    QCOMPARE(c.state->canUndo(), canUndo);
    QCOMPARE(c.state->canRedo(), canRedo);
}

void CanvasStateTest::hapticPulses()
{
    Canvas c;
    QSignalSpy history(c.state.get(), &ManualRedactionCanvasState::undoStackChanged);
    c.state->undo();
    c.state->redo();
    c.state->clearAll();
    c.state->disableAllAiRects();
    QVERIFY(c.haptics.pulses.isEmpty());
    QCOMPARE(history.count(), 0);

    c.state->toggleDrawing();
    QVERIFY(c.state->isDrawing());
    c.state->addDrawnRect(namedRect(QStringLiteral("A")));
    c.state->undo();
    c.state->redo();
    c.state->addAdHocRects({namedRect(QStringLiteral("B"))}, {}, {}, QStringLiteral("ssn"));
    c.state->disableAllAiRects();
    c.state->clearAll();
    QCOMPARE(c.haptics.pulses, (QStringList{"light", "light", "light", "medium", "medium"}));
    QCOMPARE(history.count(), 3); // push, undo, redo; clearAll does not notify
}

void CanvasStateTest::storeRecordsEverySwitch()
{
    const PageRect a = namedRect(QStringLiteral("A"));
    const PageRect b = namedRect(QStringLiteral("B"));
    // A found twice while pending arrives twice, under two labels.
    Canvas c(handOver({a, a}, {QStringLiteral("x"), QStringLiteral("y")}));
    const auto listed = [&c] {
        QStringList out;
        for (const PageRect &r : c.store->exportRects(0).rects)
            out.append(rectName(r) + c.store->category(0, r).value_or(QString()));
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(listed(), QStringLiteral("A")); // recorded on binding, without a category

    QSet<QString> labels;
    c.state->toggleRectsByText(QStringLiteral("x"), false, labels);
    QCOMPARE(listed(), QStringLiteral("A")); // the other copy still shows
    c.state->toggleRectsByText(QStringLiteral("y"), false, labels);
    QCOMPARE(listed(), QString());
    c.state->addAdHocRects({a, b}, {}, {}, QStringLiteral("ssn"));
    QCOMPARE(listed(), QStringLiteral("A,Bssn"));
    c.state->disableAllAiRects();
    QCOMPARE(listed(), QString());

    // Let go of its store, the canvas records nothing and shows its own flags.
    c.state->attachStore(nullptr, 0);
    c.state->addAdHocRects({b}, {}, {}, QStringLiteral("ssn"));
    QCOMPARE(listed(), QString());
    QCOMPARE(rectNames(c.state->activeAiRects()), QStringLiteral("B"));
}

void CanvasStateTest::paintsOnlyWhatTheStoreLists()
{
    const PageRect a = namedRect(QStringLiteral("A"));
    Canvas c(handOver({a}, {QStringLiteral("x")}));
    QCOMPARE(rectNames(c.state->activeAiRects()), QStringLiteral("A"));
    // The store forgets the page while the canvas's flag is still on: nothing shows black
    // that export would not burn in.
    c.store->clearPage(0);
    QVERIFY(c.state->activeAiRects().isEmpty());
    QVERIFY(!c.state->isAiEnabledAt(0));
}
