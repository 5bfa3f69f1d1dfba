#include "tst_redaction_store.h"

#include "detection/redaction_store.h"

#include <QTest>

#include <limits>

using namespace quendral;

namespace {

PageRect named(const QString &name)
{
    const int i = name.isEmpty() ? 0 : name[0].unicode() - 'A';
    return {10.0 + 100 * i, 10, 60.0 + 100 * i, 30};
}

QString nameOf(const PageRect &r)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (named(QString(QChar(c))) == r)
            return QString(QChar(c));
    }
    return QStringLiteral("?");
}

QString keyNames(const QSet<RectKey> &keys)
{
    QStringList out;
    for (const RectKey &key : keys)
        out.append(QStringLiteral("%1%2").arg(nameOf(key.rect)).arg(key.page));
    out.sort();
    return out.join(QLatin1Char(','));
}

// Steps like "place 0 A; off 0 A; remove 0 A; restore 0 A; draw 0 Y; undraw 0 0 (removes the
// first drawn box); undo 0; redo 0; clear 0; run; forget; begin; end" (a command's bounds).
void runScript(RedactionStore &store, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString op = w.value(0);
        const int page = w.value(1).toInt();
        const PageRect rect = named(w.value(2));
        const auto indexOf = [&] {
            const QList<Redaction> detected = store.detected(page);
            for (qsizetype i = 0; i < detected.size(); ++i) {
                if (detected[i].rect == rect)
                    return i;
            }
            return qsizetype(-1);
        };
        if (op == QLatin1String("place")) {
            Redaction found;
            found.rect = rect;
            found.text = w.value(2);
            found.category = QStringLiteral("ssn");
            store.place(page, {found});
        } else if (op == QLatin1String("off") || op == QLatin1String("on")) {
            store.setOn(store.detected(page).value(indexOf()).id, op == QLatin1String("on"));
        } else if (op == QLatin1String("remove")) {
            store.remove(store.detectedId(page, rect));
        } else if (op == QLatin1String("restore")) {
            store.restore(store.detectedId(page, rect));
        } else if (op == QLatin1String("draw")) {
            store.draw(page, rect);
        } else if (op == QLatin1String("undraw")) {
            store.remove(store.drawn(page).value(w.value(2).toInt()).id);
        } else if (op == QLatin1String("undo")) {
            store.undo(page);
        } else if (op == QLatin1String("redo")) {
            store.redo(page);
        } else if (op == QLatin1String("clear")) {
            store.clearPage(page);
        } else if (op == QLatin1String("run")) {
            store.beginRun();
        } else if (op == QLatin1String("forget")) {
            store.forgetTags();
        } else if (op == QLatin1String("begin")) {
            store.beginCommand();
        } else if (op == QLatin1String("end")) {
            store.endCommand();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
}

} // namespace

void RedactionStoreTest::stateRules_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("page0");     // name:state:category of each redaction, in order
    QTest::addColumn<QString>("black");     // every detected black-out of the document
    QTest::addColumn<QString>("takenAway"); // what a new run may bring back
    QTest::addColumn<bool>("canUndo");

    QTest::newRow("placed in the order found, each once")
        << "place 0 B; place 0 A; place 0 B" << "B:active:ssn,A:active:ssn" << "A0,B0" << "" << true;
    QTest::newRow("a removed one keeps its place") << "place 0 A; place 0 B; remove 0 A"
                                                   << "A:removed:ssn,B:active:ssn" << "B0" << "A0" << true;
    QTest::newRow("undo and redo of a removal")
        << "place 0 A; remove 0 A; undo 0; remove 0 A; undo 0; redo 0" << "A:removed:ssn" << "" << "A0" << true;
    QTest::newRow("switched off, found again, comes back")
        << "place 0 A; off 0 A; place 0 A" << "A:active:ssn" << "A0" << "" << true;
    QTest::newRow("removed and switched off stays off when found again")
        << "place 0 A; remove 0 A; off 0 A; place 0 A" << "A:removed:ssn" << "" << "A0" << true;
    QTest::newRow("restoring a box switched off blacks it out again")
        << "place 0 A; remove 0 A; off 0 A; restore 0 A" << "A:active:ssn" << "A0" << "" << true;
    QTest::newRow("drawn boxes follow the detected ones; undo takes the last drawn")
        << "draw 0 Y; place 0 A; draw 0 Z; undo 0" << "A:active:ssn,Y:active:manual" << "A0" << "" << true;
    QTest::newRow("a drawn box removed, the removal undone, then the drawing")
        << "place 0 A; draw 0 Y; draw 0 Z; undraw 0 0; undo 0; undo 0" << "A:active:ssn,Y:active:manual" << "A0" << "" << true;
    QTest::newRow("Clear page: drawn boxes go, detected ones switch off")
        << "place 0 A; draw 0 Y; clear 0" << "A:cleared:ssn" << "" << "A0" << true;
    QTest::newRow("Clear page undone brings back what it took and forgets the page was cleared")
        << "place 0 A; draw 0 Y; remove 0 A; clear 0; undo 0" << "A:removed:ssn,Y:active:manual" << "" << "A0" << true;
    QTest::newRow("Clear page redone") << "place 0 A; draw 0 Y; clear 0; undo 0; redo 0" << "A:cleared:ssn" << ""
                                       << "A0" << true;
    QTest::newRow("everything placed undone, nothing left to undo")
        << "place 0 A; draw 0 Y; undo 0; undo 0" << "" << "" << "" << false;
    QTest::newRow("a run start brings back what was taken away; what was switched off stays off")
        << "place 0 A; place 0 B; place 1 C; remove 0 A; off 0 B; clear 1; run" << "A:active:ssn,B:cleared:ssn"
        << "A0" << "" << true;
    QTest::newRow("a command is one step, ending after what the user did while it ran")
        << "begin; place 0 A; draw 0 Y; place 1 B; end; undo 0" << "Y:active:manual" << "" << "" << true;
    QTest::newRow("nested command bounds make one step")
        << "begin; place 0 A; begin; place 1 B; end; off 0 A; end; undo 1" << "" << "" << "" << false;
    QTest::newRow("a command's switches undone leave the user's removal")
        << "place 0 A; remove 0 A; begin; off 0 A; run; end; undo 0" << "A:removed:ssn" << "" << "A0" << true;
    QTest::newRow("forgotten tags are taken by the next find; drawn boxes keep theirs")
        << "place 0 A; draw 0 Y; forget" << "A:active:,Y:active:manual" << "A0" << "" << true;
}

void RedactionStoreTest::stateRules()
{
    QFETCH(QString, script);
    QFETCH(QString, page0);
    QFETCH(QString, black);
    QFETCH(QString, takenAway);
    QFETCH(bool, canUndo);
    RedactionStore store;
    runScript(store, script);

    QStringList out;
    for (const Redaction &r : store.redactions(0)) {
        QCOMPARE(r.page, 0);
        const char *state = r.state == RedactionState::active ? "active" : r.state == RedactionState::removed ? "removed" : "cleared";
        out.append(QStringLiteral("%1:%2:%3").arg(nameOf(r.rect), QLatin1String(state), r.category));
    }
    QCOMPARE(out.join(QLatin1Char(',')), page0);
    QCOMPARE(keyNames(store.blackKeys()), black);
    QCOMPARE(keyNames(store.takenAwayKeys()), takenAway);
    QCOMPARE(store.canUndo(0), canUndo);

    // What the page paints black and export burns in: its active boxes, each once.
    QStringList active;
    for (const Redaction &r : store.redactions(0)) {
        if (r.isActive())
            active.append(nameOf(r.rect));
    }
    QStringList burnt;
    for (const Redaction &r : store.blackouts(0))
        burnt.append(nameOf(r.rect));
    QCOMPARE(burnt, active);
}

void RedactionStoreTest::anglesAndBadRectangles()
{
    RedactionStore store;
    Redaction turned;
    turned.rect = named(QStringLiteral("A"));
    turned.angle = 0.3;
    Redaction unknownTurn;
    unknownTurn.rect = named(QStringLiteral("B"));
    unknownTurn.angle = std::numeric_limits<double>::quiet_NaN();
    Redaction nowhere;
    nowhere.rect = {std::numeric_limits<double>::quiet_NaN(), 0, 10, 10};
    QCOMPARE(store.place(0, {turned, unknownTurn, nowhere}), 2);
    store.draw(0, named(QStringLiteral("C")));
    store.draw(0, nowhere.rect);
    QCOMPARE(store.blackouts(0).size(), 3);
    QCOMPARE(store.blackouts(0)[0].angle, 0.3);
    QCOMPARE(store.blackouts(0)[1].angle, 0.0); // covered unturned
    QCOMPARE(store.blackouts(0)[2].angle, 0.0);

    // The OCR read the word again, turned otherwise; a run start keeps the turn.
    store.turn(0, named(QStringLiteral("A")), 0.5);
    store.beginRun();
    QCOMPARE(store.blackouts(0)[0].angle, 0.5);
}

void RedactionStoreTest::canvasesHearOnlyTheirPage()
{
    RedactionStore store;
    QList<int> changed;
    QList<int> history;
    connect(&store, &RedactionStore::changed, &store, [&](int page) { changed.append(page); });
    connect(&store, &RedactionStore::historyChanged, &store, [&](int page) { history.append(page); });
    Redaction found;
    found.rect = named(QStringLiteral("A"));
    store.place(1, {found});
    store.place(1, {found}); // nothing new: no word
    store.draw(2, named(QStringLiteral("B")));
    QCOMPARE(changed, (QList<int>{1, 2}));
    QCOMPARE(history, (QList<int>{1, 2}));
}
