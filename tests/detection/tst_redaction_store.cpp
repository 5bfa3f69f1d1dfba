/*
 * Checks the redaction store in two main ways. A table of short scripts goes through runScript
 * against a fresh store, and each row compares the boxes of page 0, the black and taken-away keys
 * of the document and whether undo is possible. Seeded random histories keep their own snapshots
 * beside the store and compare the whole document after undo and redo. The remaining tests cover
 * angles and rectangles that are not numbers, the signals, and undo while a command is open. Boxes
 * go by letters, which named() turns into rectangles and nameOf() turns back.
 */
#include "tst_redaction_store.h"

#include "detection/redaction_store.h"

#include <QTest>

#include <limits>
#include <random>

using namespace quendral;

namespace {

// A letter picks a slot 100 units wide with a box of 50 in it, so the boxes of different letters
// do not overlap: A spans x 10 to 60, B 110 to 160. An empty name gives A's box, which is what
// script steps without a name get and ignore.
PageRect named(const QString &name)
{
    const int i = name.isEmpty() ? 0 : name[0].unicode() - 'A';
    return {10.0 + 100 * i, 10, 60.0 + 100 * i, 30};
}

// Finds the letter by trying A to Z through named() and comparing rectangles, so the two stay in
// step if the layout changes. A rectangle that belongs to no letter reads as "?".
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
    // A QSet has no fixed order, so the names are sorted before joining. Expected strings in the
    // table must be sorted as well, as in "A0,B0" for A and B on page 0.
    out.sort();
    return out.join(QLatin1Char(','));
}

// Steps like "place 0 A; off 0 A; remove 0 A; restore 0 A; draw 0 Y; undraw 0 0 (removes the
// first drawn box); undo; redo; clear 0; run; forget; begin; end" (a command's bounds).
void runScript(RedactionStore &store, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // value() gives an empty string past the end, so a step with no page number means page 0
        // and one with no name gets A's box.
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString op = w.value(0);
        const int page = w.value(1).toInt();
        const PageRect rect = named(w.value(2));
        // Position of the step's box among the detected ones of its page, or -1 if there is none.
        // It asks the store when called, so it sees what the earlier steps left. For -1 the
        // value() call below gives a default Redaction.
        const auto indexOf = [&] {
            const QList<Redaction> detected = store.detected(page);
            for (qsizetype i = 0; i < detected.size(); ++i) {
                if (detected[i].rect == rect)
                    return i;
            }
            // The cast gives both returns the same type, which the lambda's deduced return type
            // requires.
            return qsizetype(-1);
        };
        if (op == QLatin1String("place")) {
            // The box carries its letter as text and the category "ssn", which is why the expected
            // page strings read like "A:active:ssn".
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
            // The third word is an index into the drawn boxes here, not a letter. The rectangle
            // that named() made from the digit above goes unused.
            store.remove(store.drawn(page).value(w.value(2).toInt()).id);
        } else if (op == QLatin1String("undo")) {
            store.undo();
        } else if (op == QLatin1String("redo")) {
            store.redo();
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
            // QFAIL returns from runScript alone: the test is marked as failed, but its caller
            // still goes on to the comparisons.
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

    // The second B is a repeat: B keeps its first place and no second box appears, which gives B,
    // A.
    QTest::newRow("placed in the order found, each once")
        << "place 0 B; place 0 A; place 0 B" << "B:active:ssn,A:active:ssn" << "A0,B0" << "" << true;
    QTest::newRow("a removed one keeps its place") << "place 0 A; place 0 B; remove 0 A"
                                                   << "A:removed:ssn,B:active:ssn" << "B0" << "A0" << true;
    QTest::newRow("undo and redo of a removal")
        << "place 0 A; remove 0 A; undo; remove 0 A; undo; redo" << "A:removed:ssn" << "" << "A0" << true;
    QTest::newRow("switched off, found again, comes back")
        << "place 0 A; off 0 A; place 0 A" << "A:active:ssn" << "A0" << "" << true;
    // Being found again switches a box back on, as the row above shows, but it does not cancel a
    // removal by the user: the same find leaves A removed here.
    QTest::newRow("removed and switched off stays off when found again")
        << "place 0 A; remove 0 A; off 0 A; place 0 A" << "A:removed:ssn" << "" << "A0" << true;
    QTest::newRow("restoring a box switched off blacks it out again")
        << "place 0 A; remove 0 A; off 0 A; restore 0 A" << "A:active:ssn" << "A0" << "" << true;
    // Detected boxes are listed before drawn ones whatever order they came in: Y was drawn before
    // A was placed, yet A comes first.
    QTest::newRow("drawn boxes follow the detected ones; undo takes the last drawn")
        << "draw 0 Y; place 0 A; draw 0 Z; undo" << "A:active:ssn,Y:active:manual" << "A0" << "" << true;
    // After A is placed, the history is Y drawn, Z drawn, Y removed. The first undo brings Y back
    // and the second takes Z away, which leaves A and Y.
    QTest::newRow("a drawn box removed, the removal undone, then the drawing")
        << "place 0 A; draw 0 Y; draw 0 Z; undraw 0 0; undo; undo" << "A:active:ssn,Y:active:manual" << "A0" << "" << true;
    QTest::newRow("Clear page: drawn boxes go, detected ones switch off")
        << "place 0 A; draw 0 Y; clear 0" << "A:cleared:ssn" << "" << "A0" << true;
    // A was already removed before the clear, so the undo has to return it to removed and not to
    // active. Y comes back because the clear took it.
    QTest::newRow("Clear page undone brings back what it took and forgets the page was cleared")
        << "place 0 A; draw 0 Y; remove 0 A; clear 0; undo" << "A:removed:ssn,Y:active:manual" << "" << "A0" << true;
    QTest::newRow("Clear page redone") << "place 0 A; draw 0 Y; clear 0; undo; redo" << "A:cleared:ssn" << ""
                                       << "A0" << true;
    QTest::newRow("everything placed undone, nothing left to undo")
        << "place 0 A; draw 0 Y; undo; undo" << "" << "" << "" << false;
    // Page 1 shows in the key lists alone. Clearing it made C1 something a run might bring back,
    // but after the run start C1 is in neither list: it is not black and no longer counts as taken
    // away. B, switched off on a page that was not cleared, stays off too.
    QTest::newRow("a run start brings back what was taken away; what was switched off stays off")
        << "place 0 A; place 0 B; place 1 C; remove 0 A; off 0 B; clear 1; run" << "A:active:ssn,B:cleared:ssn"
        << "A0" << "" << true;
    // Y is drawn while the command is open, yet it is a step of its own that lies before the
    // command's. One undo therefore takes A0 and B1 together and leaves Y, whose step can still be
    // undone.
    QTest::newRow("a command is one step, ending after what the user did while it ran")
        << "begin; place 0 A; draw 0 Y; place 1 B; end; undo" << "Y:active:manual" << "" << "" << true;
    // The inner end must not close the step. If it did, the single undo would leave something
    // behind and canUndo would still be true.
    QTest::newRow("nested command bounds make one step")
        << "begin; place 0 A; begin; place 1 B; end; off 0 A; end; undo" << "" << "" << "" << false;
    // Within the command A is switched off and the run start acts on what was removed. Undoing the
    // command has to put back the removed state it found, with the user's own steps still in the
    // history.
    QTest::newRow("a command's switches undone leave the user's removal")
        << "place 0 A; remove 0 A; begin; off 0 A; run; end; undo" << "A:removed:ssn" << "" << "A0" << true;
    // Forgetting empties the category of the detected A, hence the blank after its last colon,
    // while Y keeps "manual".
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

    // Page 0 is spelled out box by box. Other pages show up through the key lists, whose names end
    // in the page number.
    QStringList out;
    for (const Redaction &r : store.redactions(0)) {
        QCOMPARE(r.page, 0);
        const char *state = r.state == RedactionState::active ? "active" : r.state == RedactionState::removed ? "removed" : "cleared";
        out.append(QStringLiteral("%1:%2:%3").arg(nameOf(r.rect), QLatin1String(state), r.category));
    }
    QCOMPARE(out.join(QLatin1Char(',')), page0);
    QCOMPARE(keyNames(store.blackKeys()), black);
    QCOMPARE(keyNames(store.takenAwayKeys()), takenAway);
    QCOMPARE(store.canUndo(), canUndo);

    // What the page paints black and export burns in: its active boxes, each once.
    QStringList active;
    for (const Redaction &r : store.redactions(0)) {
        if (r.isActive())
            active.append(nameOf(r.rect));
    }
    QStringList burnt;
    for (const Redaction &r : store.blackouts(0))
        burnt.append(nameOf(r.rect));
    // Order is compared too, so blackouts() has to give the active boxes in the order in which
    // redactions() lists them.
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
    // Two of the three count as placed. An angle that is not a number does not stop a box from
    // being taken, but a rectangle with such an edge is refused.
    QCOMPARE(store.place(0, {turned, unknownTurn, nowhere}), 2);
    store.draw(0, named(QStringLiteral("C")));
    store.draw(0, nowhere.rect);
    // The three are A, B and the drawn C, in that order; drawing the rectangle with the NaN edge
    // added nothing.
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
    int history = 0;
    connect(&store, &RedactionStore::changed, &store, [&](int page) { changed.append(page); });
    connect(&store, &RedactionStore::historyChanged, &store, [&] { ++history; });
    Redaction found;
    found.rect = named(QStringLiteral("A"));
    store.place(1, {found});
    store.place(1, {found}); // nothing new: no word
    store.draw(2, named(QStringLiteral("B")));
    // The first place and the drawing send one signal of each kind, the repeated place sends none.
    // That gives pages 1 and 2 and a history count of 2.
    QCOMPARE(changed, (QList<int>{1, 2}));
    QCOMPARE(history, 2);
}

namespace {

// The whole document as one text per page: every box with its id, rectangle, tags, state and
// switch, and whether the page is marked cleared.
QStringList documentState(const RedactionStore &store, int pages)
{
    QStringList out;
    for (int page = 0; page < pages; ++page) {
        QStringList boxes;
        // The ids and the order of the boxes are part of the text, so a box that came back from an
        // undo under a new id, or in another position, would count as a difference.
        for (const Redaction &r : store.redactions(page))
            boxes.append(QStringLiteral("%1:%2:%3:%4:%5:%6")
                             .arg(r.id)
                             .arg(nameOf(r.rect), r.category, r.source)
                             .arg(int(r.state))
                             .arg(store.isOn(r.id)));
        // The mark is written even for a page without boxes, so a lost or left-over cleared flag
        // is noticed there as well.
        out.append(boxes.join(QLatin1Char(',')) + (store.clearedPages().contains(page) ? QStringLiteral(" cleared") : QString()));
    }
    return out;
}

// Collects ids and not a count, so that checkTravel() notices when one box turns black while
// another stops being black. This relies on ids not repeating between pages.
QSet<QString> blackIds(const RedactionStore &store, int pages)
{
    QSet<QString> ids;
    for (int page = 0; page < pages; ++page) {
        for (const Redaction &r : store.blackouts(page))
            ids.insert(QString::number(r.id));
    }
    return ids;
}

// Random user steps and commands on a few pages, with the document as it was before and
// after each step still to be undone or redone.
struct RandomHistory {
    // One step with the document text and the black ids on both sides of it. now() fills the
    // before half, and step() adds the after half once the edit has run.
    struct Recorded {
        QStringList before;
        QStringList after;
        QSet<QString> blackBefore;
        QSet<QString> blackAfter;
    };

    RedactionStore store;
    // This one generator drives all the choices, so a failing seed replays the same steps. An
    // added or dropped below() call shifts the steps that follow it, and another standard library
    // may spread the same numbers differently.
    std::mt19937 random;
    int pages;
    // These two lists mirror the store's own history. The last entry of done is the next to undo,
    // the last of undone the next to redo.
    QList<Recorded> done;
    QList<Recorded> undone;

    RandomHistory(unsigned seed, int pageCount) : random(seed), pages(pageCount) {}

    // Gives 0 to n - 1. The distribution needs n to be at least 1, so callers must rule out empty
    // lists first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    int anyPage() { return below(pages); }
    // Six letters, A to F, are all there is to choose from, so repeated finds on a page soon hit a
    // rectangle that is already there.
    PageRect anyRect() { return named(QString(QChar(u'A' + below(6)))); }

    // 0 stands for "no box on this page". command() skips it, while edit() passes it on to
    // remove() and restore(), where step() then expects nothing to be recorded if nothing changed.
    RedactionId anyBox(int page)
    {
        const QList<Redaction> boxes = store.redactions(page);
        return boxes.isEmpty() ? 0 : boxes.at(below(int(boxes.size()))).id;
    }

    void command()
    {
        store.beginCommand(QStringLiteral("Command"));
        for (int n = 1 + below(5); n > 0; --n) {
            const int page = anyPage();
            // Six equal chances: a run start, forgetting tags and switching one box take one each,
            // and placing takes the other three.
            switch (below(6)) {
            case 0:
                store.beginRun();
                break;
            case 1:
                store.forgetTags();
                break;
            case 2:
                if (const RedactionId id = anyBox(page))
                    store.setOn(id, below(2) == 0);
                break;
            default: {
                QList<Redaction> found;
                for (int k = 1 + below(3); k > 0; --k) {
                    Redaction f;
                    f.rect = anyRect();
                    f.category = below(3) == 0 ? QStringLiteral("email") : QStringLiteral("ssn");
                    found.append(f);
                }
                store.place(page, found);
            }
            }
        }
        store.endCommand();
    }

    // Clear page only where it changes something: on a page with nothing to switch off it is
    // no step.
    void clearSomePage()
    {
        const int page = anyPage();
        // Drawn boxes count whatever their state, since clearing removes them; detected ones count
        // while they are switched on.
        bool something = !store.drawn(page).isEmpty();
        for (const Redaction &r : store.detected(page))
            something = something || store.isOn(r.id);
        if (something)
            store.clearPage(page);
    }

    // Makes one random change, or none when the choice has nothing to act on. It does not report
    // which, so step() finds out by comparing the document before and after.
    void edit()
    {
        const int page = anyPage();
        switch (below(5)) {
        case 0:
            command();
            break;
        case 1:
            store.draw(page, anyRect());
            break;
        case 2:
            store.remove(anyBox(page));
            break;
        case 3:
            store.restore(anyBox(page));
            break;
        default:
            clearSomePage();
        }
    }

    Recorded now() const { return {documentState(store, pages), {}, blackIds(store, pages), {}}; }

    // What the undo or redo said it changed matches what it changed.
    void checkTravel(const RedactionStore::Travel &travel, const QStringList &from, const QStringList &to,
                     const QSet<QString> &blackFrom, const QSet<QString> &blackTo) const
    {
        // Pages are gathered in ascending order, so the store has to report them that way too.
        QList<int> changedPages;
        for (int page = 0; page < pages; ++page) {
            if (from.at(page) != to.at(page))
                changedPages.append(page);
        }
        QCOMPARE(travel.pages, changedPages);
        // Boxes that are black on one side and not on the other, in either direction. Going from
        // ids {1, 2} to {2, 3} flips 1 and 3, so travel.blackouts must be 2, although the number
        // of black boxes stayed the same.
        const QSet<QString> flipped = (blackFrom - blackTo) + (blackTo - blackFrom);
        QCOMPARE(travel.blackouts, int(flipped.size()));
    }

    void step(int seedStep)
    {
        // Of ten values, 0 to 2 undo, 3 and 4 redo, and the other five edit. Edits outnumber
        // undos, so the history tends to grow.
        const int what = below(10);
        if (what < 3) {
            const bool any = !done.isEmpty();
            QCOMPARE(store.canUndo(), any);
            if (!any)
                return;
            const Recorded last = done.takeLast();
            const Recorded at = now();
            // Checked before the undo, so that a document which drifted since the last recorded
            // step is not mistaken for a faulty undo.
            QVERIFY2(at.before == last.after, qPrintable(QStringLiteral("state before undo at step %1").arg(seedStep)));
            const std::optional<RedactionStore::Travel> travel = store.undo();
            QVERIFY(travel);
            QVERIFY2(documentState(store, pages) == last.before, qPrintable(QStringLiteral("undo at step %1").arg(seedStep)));
            checkTravel(*travel, at.before, last.before, at.blackBefore, last.blackBefore);
            undone.append(last);
        } else if (what < 5) {
            const bool any = !undone.isEmpty();
            QCOMPARE(store.canRedo(), any);
            if (!any)
                return;
            const Recorded next = undone.takeLast();
            // Redo is checked by the document it gives; the Travel it returns is tested for
            // presence alone.
            QVERIFY(store.redo());
            QVERIFY2(documentState(store, pages) == next.after, qPrintable(QStringLiteral("redo at step %1").arg(seedStep)));
            done.append(next);
        } else {
            // The snapshot has to be taken before edit(), which changes the store in place.
            Recorded r = now();
            edit();
            r.after = documentState(store, pages);
            r.blackAfter = blackIds(store, pages);
            // A step that changed nothing is none.
            if (r.after == r.before)
                return;
            done.append(r);
            // A new step drops what could be redone. The return above keeps the undone list when
            // the edit changed nothing, so later redo checks also show that such an edit left the
            // store's redo steps alone.
            undone.clear();
            QVERIFY(!store.canRedo());
        }
    }
};

} // namespace

void RedactionStoreTest::historyIsOneLine_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("steps");

    // The page count runs from 2 to 5: seed 1 gives 3 pages, seed 3 gives 5 and seed 4 gives 2.
    for (unsigned seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed << int(2 + seed % 4) << 120;
}

// After each undo the whole document is as it was before that step, after each redo as it was
// after it, whichever pages the steps touched; undoing everything gives the document as it was.
void RedactionStoreTest::historyIsOneLine()
{
    QFETCH(unsigned, seed);
    QFETCH(int, pages);
    QFETCH(int, steps);

    RandomHistory history(seed, pages);
    const QStringList start = documentState(history.store, pages);
    for (int i = 0; i < steps; ++i) {
        history.step(i);
        // A failed check inside step() returns from step() alone. Without this test the loop would
        // go on with lists that no longer match the store.
        if (QTest::currentTestFailed())
            return;
    }
    while (history.store.canUndo())
        QVERIFY(history.store.undo());
    QCOMPARE(documentState(history.store, pages), start);
    // The loop above undoes through the store and leaves history.done as it was, so a filled list
    // still means that steps were undone and must be open to redo.
    QVERIFY(history.store.canRedo() || history.done.isEmpty());
}

// A is drawn before the command opens, so there is a finished step that undo could take. It must
// still refuse until endCommand(), and afterwards take the command first.
void RedactionStoreTest::noTravelWhileACommandRuns()
{
    RedactionStore store;
    store.draw(0, named(QStringLiteral("A")));
    store.beginCommand(QStringLiteral("Redact all PII"));
    Redaction found;
    found.rect = named(QStringLiteral("B"));
    store.place(1, {found});
    // The running command's step is not recorded yet: nothing may be undone under it.
    QVERIFY(!store.canUndo());
    QVERIFY(!store.undo());
    QCOMPARE(store.drawn(0).size(), 1);
    store.endCommand();
    // The undo takes back B on page 1 and nothing else: one page, one black-out, and the label
    // given to beginCommand(). A on page 0 stays.
    const std::optional<RedactionStore::Travel> travel = store.undo();
    QVERIFY(travel);
    QCOMPARE(travel->label, QStringLiteral("Redact all PII"));
    QCOMPARE(travel->pages, QList<int>{1});
    QCOMPARE(travel->blackouts, 1);
    QCOMPARE(store.drawn(0).size(), 1);
    QVERIFY(store.blackouts(1).isEmpty());
}
