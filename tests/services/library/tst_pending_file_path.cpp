/*
 * Checks that PendingFilePath, an optional path with a changed signal, signals a new value once
 * and the value it already holds not at all. The second test goes through pendingFilePath(), whose
 * object is shared, so a path set early is still there for a listener that comes later.
 */
#include "tst_pending_file_path.h"

#include "services/pending_file_path.h"

#include <QSignalSpy>
#include <QTest>

using namespace quendral;

void PendingFilePathTest::onlyChangesNotify()
{
    PendingFilePath pending;
    QSignalSpy spy(&pending, &PendingFilePath::changed);
    QCOMPARE(pending.value(), std::nullopt);
    // Nothing set over nothing is no change.
    pending.setValue(std::nullopt);
    QCOMPARE(spy.count(), 0);
    pending.setValue(QStringLiteral("/tmp/a.pdf"));
    QCOMPARE(spy.count(), 1);
    pending.setValue(QStringLiteral("/tmp/a.pdf"));
    QCOMPARE(spy.count(), 1);
    pending.setValue(QStringLiteral("/tmp/b.pdf"));
    QCOMPARE(spy.count(), 2);
    // An empty path is a value, not nothing.
    pending.setValue(QString());
    QCOMPARE(spy.count(), 3);
    pending.setValue(std::nullopt);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(pending.value(), std::nullopt);
}

void PendingFilePathTest::aValueSetBeforeAnyListenerStays()
{
    pendingFilePath().setValue(QStringLiteral("/tmp/opened.pdf"));
    PendingFilePath &later = pendingFilePath();
    QCOMPARE(&later, &pendingFilePath());
    QSignalSpy spy(&later, &PendingFilePath::changed);
    QCOMPARE(later.value(), std::optional<QString>("/tmp/opened.pdf"));
    // Clears the shared object, which would otherwise carry the path out of this test.
    later.setValue(std::nullopt);
    QCOMPARE(spy.count(), 1);
}
