/*
 * Plays short scripts of redaction steps on a two-page document and checks after each step that
 * the boxes a canvas would paint are the ones export would burn in. A Document holds one bridge,
 * and the state of each mounted page is a view of that bridge's store, so chat commands, found
 * boxes and canvas edits all meet in one place. sequences() splits a row's script at the
 * semicolons, hands each part to Document::step() and compares the two readings. Page 0 has a
 * canvas from the start; page 1 gets one only through a mount step.
 */
#include "tst_what_shows_is_exported.h"

#include "canvas_fixture.h"
#include "detection/copilot_bridge.h"
#include "detection/redaction_intent.h"
#include "detection/redaction_toggles.h"
#include "await.h"
#include "test_pages.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QTest>

#include <array>
#include <memory>

using namespace quendral;

namespace {

constexpr int pageCount = 2;
const PageRect tiltedWord = namedRect(QStringLiteral("B")); // an OCR word at 0.3 rad on page 0

// The text a box stands for, which on, off, redact and reveal match by. Any name other than A and
// B becomes carol.
QString labelOf(const QString &name)
{
    return name == QLatin1String("A") ? QStringLiteral("alice")
         : name == QLatin1String("B") ? QStringLiteral("bob")
                                      : QStringLiteral("carol");
}

QString entry(const PageRect &r, double angle)
{
    return angle == 0 ? rectName(r) : QStringLiteral("%1@%2").arg(rectName(r)).arg(angle);
}

// Makes the comparison independent of paint order and of repeats: two boxes A in one place read as
// a single A.
QString joinSorted(QStringList entries)
{
    entries.sort();
    entries.removeDuplicates();
    return entries.join(QLatin1Char(','));
}

struct Document {
    // Declared before the canvases, so it is destroyed after the states that look at its store.
    CopilotBridge bridge{nullptr};
    std::array<std::unique_ptr<ManualRedactionCanvasState>, pageCount> canvases;

    Document()
    {
        OcrElement word;
        word.text = QStringLiteral("bob");
        word.rect = tiltedWord;
        word.angle = 0.3;
        // Only page 0 has the word, so B gets its angle there and stays straight on page 1.
        bridge.setPages(test::pagesOf({QStringLiteral("page 0"), QStringLiteral("page 1")}, {{word}, {}}));
        mount(0);
    }

    // As the workspace makes a page's canvas: a view of the document's store.
    void mount(int page)
    {
        // A second mount of a page replaces its state; the boxes live in the store and are not
        // lost with it.
        canvases[page] = std::make_unique<ManualRedactionCanvasState>(bridge.storeHandle(), page);
    }

    // As the overlay paints the page: active detected boxes and drawn boxes not removed.
    QString painted(int page) const
    {
        // The page must have been mounted, as the pointer is followed unchecked; the callers test
        // for that first.
        const ManualRedactionCanvasState &c = *canvases[page];
        QStringList out;
        for (const Redaction &r : c.detected()) {
            if (r.isActive())
                out.append(entry(r.rect, r.angle));
        }
        for (const Redaction &r : c.drawn()) {
            if (r.state != RedactionState::removed)
                out.append(entry(r.rect, 0));
        }
        return joinSorted(out);
    }

    // As export burns the page in.
    QString exported(int page) const
    {
        QStringList out;
        for (const Redaction &r : bridge.store().blackouts(page))
            out.append(entry(r.rect, r.angle));
        return joinSorted(out);
    }

    // Runs one step of the form "op page argument", for example "remove 0 B". The commands redact
    // and reveal have a text in place of the page, and run has neither. Steps that use a third
    // word read it unchecked, so a script must supply it.
    void step(const QString &text)
    {
        const QStringList w = text.trimmed().split(QLatin1Char(' '));
        const QString op = w[0];
        // For "reveal alice" this gives 0, which is harmless because document-wide steps do not
        // use it. For the others the number must be below pageCount.
        const int page = w.value(1).toInt();
        const bool documentWide = op == QLatin1String("run") || op == QLatin1String("redact") || op == QLatin1String("reveal");
        ManualRedactionCanvasState *canvas = documentWide ? nullptr : canvases[page].get();
        if (op == QLatin1String("redact") || op == QLatin1String("reveal")) {
            // A chat command, as the chat sends it: "redact bob" over every page.
            const auto action = op == QLatin1String("redact") ? RedactionAction::redact : RedactionAction::reveal;
            // The command finishes asynchronously, so it is awaited; otherwise the comparison
            // after this step could read the store too early.
            test::await(bridge.executeIntent(RedactionIntent(action, w.value(1), std::nullopt, false)));
        } else if (op == QLatin1String("place")) {
            QList<FoundRect> found;
            // "A,C" places two boxes in one batch, and "A,A" the same box twice.
            for (const QString &name : w[2].split(QLatin1Char(',')))
                found.append(FoundRect{namedRect(name), labelOf(name)});
            bridge.placeFoundRects(page, found, QStringLiteral("ssn"));
        } else if (op == QLatin1String("mount")) {
            mount(page);
        } else if (op == QLatin1String("run")) {
            bridge.beginRedactAllRun();
        } else if (op == QLatin1String("clear")) {
            // The toolbar's Clear page, which only a page with a canvas offers.
            if (canvas)
                canvas->clearPage();
        } else if (!canvas) {
            // Placing, mounting, clearing and the document-wide commands are handled above because
            // they can do without a canvas. The steps below use the pointer, so a script that
            // forgot to mount the page has to stop here.
            QFAIL(qPrintable(QStringLiteral("page not mounted: ") + text));
        } else if (op == QLatin1String("remove")) {
            canvas->removeAiRect(namedRect(w[2]));
        } else if (op == QLatin1String("restore")) {
            canvas->restoreAiRect(namedRect(w[2]));
        } else if (op == QLatin1String("undraw")) {
            // Takes the position in the list of drawn boxes, not a name: after drawing D and E,
            // "undraw 0 1" takes away E.
            canvas->removeDrawnRect(w[2].toInt());
        } else if (op == QLatin1String("undo")) {
            canvas->undo();
        } else if (op == QLatin1String("redo")) {
            canvas->redo();
        } else if (op == QLatin1String("on") || op == QLatin1String("off")) {
            QSet<QString> labels;
            // Matches by label, so the script says "off 0 alice" and not "off 0 A". The collected
            // labels are not needed here.
            toggleRedactionsByText(canvas->store(), page, w[2], op == QLatin1String("on"), labels);
        } else if (op == QLatin1String("disableAll")) {
            // Switches the boxes off one by one in the store, without going through the canvas's
            // Clear page.
            for (const Redaction &box : canvas->detected())
                canvas->store().setOn(box.id, false);
        } else if (op == QLatin1String("draw")) {
            canvas->addDrawnRect(namedRect(w[2]));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + text));
        }
    }
};

} // namespace

void WhatShowsIsExportedTest::sequences_data()
{
    QTest::addColumn<QString>("script");
    // In this notation "A|-" means A on page 0 and no canvas on page 1, while "A|" means page 1
    // has a canvas that shows nothing.
    QTest::addColumn<QString>("shown"); // what page 0 and page 1 show at the end ("-": no canvas)
    QTest::addColumn<QString>("trace"); // the same after each step, when given

    QTest::newRow("found twice") << "place 0 A; place 0 A" << "A|-" << QString();
    QTest::newRow("found again after a removal and a reveal")
        << "place 0 A; remove 0 A; off 0 alice; place 0 A; restore 0 A; undo 0; redo 0" << "A|-" << QString();
    // The last undo takes back the restoration, so B is removed again and only A is left.
    QTest::newRow("removal undone and redone, restoration undone")
        << "place 0 A; place 0 B; remove 0 B; undo 0; redo 0; restore 0 B; undo 0" << "A|-" << QString();
    QTest::newRow("reveal and redact again by text") << "place 0 A; place 0 B; off 0 alice; on 0 alice; off 0 bob"
                                                     << "A|-" << QString();
    QTest::newRow("found again after a reveal") << "place 0 A; off 0 alice; place 0 A" << "A|-" << QString();
    QTest::newRow("handed over, then removed and revealed, the reveal undone")
        << "place 1 A; place 1 B; mount 1; remove 1 A; off 1 bob; undo 1" << "|B" << QString();
    // Page 1 has no canvas when clear comes, so that step does nothing and A is still there after
    // the mount.
    QTest::newRow("handed over after its page was cleared") << "place 1 A; clear 1; mount 1" << "|A" << QString();
    QTest::newRow("found twice in one batch while pending")
        << "place 1 A,A; mount 1; off 1 alice; on 1 alice" << "|A" << QString();
    // Undoing the clear brings back D but not A, which had been removed before it; finding A again
    // does not lift that removal.
    QTest::newRow("clear page undone, then found again")
        << "place 0 A; draw 0 D; remove 0 A; clear 0; undo 0; place 0 A" << "D|-" << QString();
    QTest::newRow("clear page undone keeps the removal") << "place 0 A; place 0 B; remove 0 B; clear 0; undo 0"
                                                         << "A|-" << QString();
    // A was removed and never restored by a step, yet it shows at the end because the run start
    // forgot its removal. Switching off bob then leaves A alone.
    QTest::newRow("a run start keeps what shows and forgets removals")
        << "place 0 A; place 0 B; remove 0 A; run; off 0 bob" << "A|-" << QString();
    // What was found before the page's canvas was made is a black-out like any other.
    QTest::newRow("a run start keeps what was found before the canvas was made") << "place 1 C; run; mount 1" << "|C" << QString();
    // The same rectangle is placed on both pages, but the tilted word is on page 0 only.
    QTest::newRow("angles follow the box on its own page") << "place 0 B; place 1 B; mount 1" << "B@0.3|B" << QString();
    QTest::newRow("disabled all, then found again") << "place 0 A; disableAll 0; place 0 A" << "A|-" << QString();
    QTest::newRow("drawn boxes undone and redone") << "draw 0 D; draw 0 E; undo 0; redo 0; draw 0 D; undo 0"
                                                   << "D,E|-" << QString();

    // Every change of what a page burns in is a step of the document's one history: a command
    // over every page it touched, undone and redone whole from any page.
    QTest::newRow("a reveal undone from another page it touched keeps the drawn box")
        << "place 0 A,C; place 1 A; mount 1; draw 0 D; reveal alice; undo 1; redo 0; undo 0"
        << "A,C,D|A"
        << "A,C|-; A,C|-; A,C|A; A,C,D|A; C,D|; A,C,D|A; C,D|; A,C,D|A";
    // The undo called on page 1 first takes D off page 0, since D was drawn last, and the next one
    // takes E. The third takes back the placing of C, so found boxes are steps of the history too.
    QTest::newRow("undo takes back the document's latest step from any page")
        << "place 0 A; place 1 C; mount 1; draw 1 E; draw 0 D; undo 1; undo 1; undo 0"
        << "A|" << "A|-; A|-; A|C; A|C,E; A,D|C,E; A|C,E; A|C; A|";
    // The second undo reaches the command itself and its box disappears; the redo brings it back
    // with its angle still 0.3.
    QTest::newRow("a command's new box goes with its undo and comes back with its redo")
        << "redact bob; remove 0 B; undo 0; undo 0; redo 0; reveal bob; undo 0" << "B@0.3|-"
        << "B@0.3|-; |-; B@0.3|-; |-; B@0.3|-; |-; B@0.3|-";
    // Clearing takes A and D away together, and one undo returns both but not C, which was removed
    // earlier. Only the restore step brings C back.
    QTest::newRow("clear page undone and redone, then a removal restored")
        << "place 0 A,C; draw 0 D; draw 0 E; undraw 0 1; remove 0 C; clear 0; undo 0; redo 0; undo 0; restore 0 C"
        << "A,C,D|-" << "A,C|-; A,C,D|-; A,C,D,E|-; A,C,D|-; A,D|-; |-; A,D|-; |-; A,D|-; A,C,D|-";
    // After the clear only A is restored. The first undo takes that back, the second the clear, so
    // A and C show again until the redo clears the page once more.
    QTest::newRow("what a reveal or clear page switched off is restored to black")
        << "place 0 A,C; reveal carol; restore 0 C; clear 0; restore 0 A; undo 0; undo 0; redo 0"
        << "|-" << "A,C|-; A|-; A,C|-; |-; A|-; |-; A,C|-; |-";
    // Drawing E on page 1 drops the undone D of page 0, so the redo there changes nothing. In the
    // same way F drops the undone E.
    QTest::newRow("a new step drops everything undone, on every page")
        << "place 1 C; mount 1; draw 0 D; undo 0; draw 1 E; redo 0; undo 1; redo 1; undo 0; draw 0 F; redo 0"
        << "F|C" << "|-; |C; D|C; |C; |C,E; |C,E; |C; |C,E; |C; F|C; F|C";
}

void WhatShowsIsExportedTest::sequences()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    QFETCH(QString, trace);

    Document doc;
    const QStringList steps = script.split(QLatin1Char(';'));
    // An empty trace gives an empty list, which turns the step-by-step comparison off; the final
    // picture is still checked.
    const QStringList expected = trace.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A trace needs one entry per step, or the entries would be compared with the wrong steps.
    QVERIFY(expected.isEmpty() || expected.size() == steps.size());
    // Builds the picture of all pages in the notation of the rows, with "-" for a page that has no
    // canvas.
    const auto showing = [&doc] {
        QStringList pages;
        for (int page = 0; page < pageCount; ++page)
            pages.append(doc.canvases[page] ? doc.painted(page) : QStringLiteral("-"));
        return pages.join(QLatin1Char('|'));
    };
    for (int s = 0; s < steps.size(); ++s) {
        doc.step(steps[s]);
        // The step's text is put on both sides, so it cannot cause a mismatch but names the step
        // when the pictures differ.
        if (!expected.isEmpty())
            QCOMPARE(QStringLiteral("%1: %2").arg(steps[s].trimmed(), showing()),
                     QStringLiteral("%1: %2").arg(steps[s].trimmed(), expected[s].trimmed()));
        // Both pages are compared after every step, since a command or an undo on one page can
        // change the other. A page without a canvas paints nothing and is passed over.
        for (int page = 0; page < pageCount; ++page) {
            if (!doc.canvases[page])
                continue;
            const QString where = QStringLiteral("after step %1 (%2), page %3").arg(s + 1).arg(steps[s].trimmed()).arg(page);
            if (doc.painted(page) != doc.exported(page))
                QFAIL(qPrintable(QStringLiteral("%1: painted [%2], exported [%3]")
                                     .arg(where, doc.painted(page), doc.exported(page))));
        }
    }
    // Checks the end result against the row itself; the loop alone would accept a wrong picture as
    // long as painting and export agreed on it.
    QCOMPARE(showing(), shown);
}
