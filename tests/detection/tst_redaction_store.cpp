#include "tst_redaction_store.h"

#include "detection/redaction_store.h"

#include <QTest>

#include <algorithm>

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

// Steps like "park 0 A; show 1 B; hide 1 B; remove 0 A; restore 0 A; clear 0; take 0; run".
void runScript(RedactionStore &store, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString op = w.value(0);
        const int page = w.value(1).toInt();
        const PageRect rect = named(w.value(2));
        if (op == QLatin1String("park"))
            store.park(page, rect, QStringLiteral("text"), QStringLiteral("ssn"));
        else if (op == QLatin1String("show"))
            store.show(page, rect, QStringLiteral("phone"));
        else if (op == QLatin1String("hide"))
            store.hide(page, rect);
        else if (op == QLatin1String("remove"))
            store.remove(page, rect);
        else if (op == QLatin1String("restore"))
            store.restore(page, rect);
        else if (op == QLatin1String("clear"))
            store.clearPage(page);
        else if (op == QLatin1String("take"))
            store.takeParked(page);
        else if (op == QLatin1String("run"))
            store.beginRun();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }
}

} // namespace

void RedactionStoreTest::stateRules_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("page0");     // name:state:category of each redaction, in order
    QTest::addColumn<QString>("black");     // every black-out of the document
    QTest::addColumn<QString>("takenAway"); // what a new run may bring back

    QTest::newRow("parked and shown, in the order listed")
        << "park 0 B; show 0 A" << "B:active:ssn,A:active:phone" << "A0,B0" << "";
    QTest::newRow("a removed one keeps its place") << "park 0 A; park 0 B; remove 0 A"
                                                   << "A:removed:ssn,B:active:ssn" << "B0" << "A0";
    QTest::newRow("restored") << "park 0 A; remove 0 A; restore 0 A" << "A:active:ssn" << "A0" << "";
    QTest::newRow("switched off and on again goes to the end")
        << "show 0 A; show 0 B; hide 0 A; show 0 A" << "B:active:phone,A:active:phone" << "A0,B0" << "";
    QTest::newRow("a removal of what was never placed is still taken away")
        << "remove 1 C" << "" << "" << "C1";
    QTest::newRow("Clear page takes the shown ones away, the parked ones stay")
        << "show 0 A; park 0 B; take 0; park 0 C; clear 0" << "C:active:ssn" << "C0" << "A0,B0";
    QTest::newRow("a run start forgets everything but the angles") << "park 0 A; show 1 B; remove 0 A; clear 1; run"
                                                                   << "" << "" << "";
}

void RedactionStoreTest::stateRules()
{
    QFETCH(QString, script);
    QFETCH(QString, page0);
    QFETCH(QString, black);
    QFETCH(QString, takenAway);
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

    // Export reads the active ones, each once.
    QStringList active;
    for (const Redaction &r : store.redactions(0)) {
        if (r.state == RedactionState::active)
            active.append(nameOf(r.rect));
    }
    QStringList exported;
    for (const PageRect &r : store.exportRects(0).rects)
        exported.append(nameOf(r));
    QCOMPARE(exported, active);
}

void RedactionStoreTest::missingAnglesAreUnturned()
{
    RedactionStore store;
    store.setAngle(0, named(QStringLiteral("A")), 0.3);
    store.park(0, named(QStringLiteral("A")), QString(), QStringLiteral("ssn"));
    store.remove(0, named(QStringLiteral("A")));
    store.beginRun();
    QCOMPARE(store.angle(0, named(QStringLiteral("A"))), 0.3); // kept by a run start
    QVERIFY(!store.isRemoved(0, named(QStringLiteral("A"))));
    QCOMPARE(store.category(0, named(QStringLiteral("A"))), std::nullopt);

    store.park(0, named(QStringLiteral("A")), QString(), QStringLiteral("ssn"));
    const ExportRects page = store.pageBlackouts(0, {named(QStringLiteral("B")), named(QStringLiteral("C"))});
    QCOMPARE(page.rects.size(), 3);
    QCOMPARE(page.angles, (QList<double>{0.3, 0.0, 0.0}));

    ExportRects given;
    given.append({named(QStringLiteral("A")), named(QStringLiteral("B"))}, {0.5});
    QCOMPARE(given.angles, (QList<double>{0.5, 0.0}));
}
