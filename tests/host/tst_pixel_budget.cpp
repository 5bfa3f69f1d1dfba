/*
 * Exercises the budget of pixels in work at one time and the search for a memory limit in control
 * group files. A lease holds its pixels until it is reset or destroyed; tryAcquire answers at
 * once, with or without a lease, while acquire blocks until the pixels fit. The limit rows are
 * written as files under a temporary folder that takes the place of the file system's root, so the
 * machine's own limits play no part.
 */
#include "tst_pixel_budget.h"

#include "host/linux/pixel_budget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace quendral;

void PixelBudgetTest::letsInWhatFits()
{
    PixelBudget budget(100);
    {
        std::optional<PixelBudget::Lease> first = budget.tryAcquire(60);
        QVERIFY(first);
        // 60 + 50 would make 110 of 100 and is refused; 60 + 40 below fills the budget exactly and
        // is let in.
        QVERIFY(!budget.tryAcquire(50));
        std::optional<PixelBudget::Lease> second = budget.tryAcquire(40);
        QVERIFY(second);
        QCOMPARE(budget.inFlight(), 100);
        // Beside pages in flight a page larger than the budget waits ...
        second.reset();
        QVERIFY(!budget.tryAcquire(150));
        // The refused request has left nothing behind: only the first lease's 60 count.
        QCOMPARE(budget.inFlight(), 60);
    }
    QCOMPARE(budget.inFlight(), 0);
    // ... and alone it is let in, or it would never be read.
    std::optional<PixelBudget::Lease> huge = budget.tryAcquire(150);
    QVERIFY(huge);
    // With 150 of 100 taken, not even one pixel fits beside the large page.
    QVERIFY(!budget.tryAcquire(1));
    // Moving hands the pixels on. Resetting the emptied lease must not give them back, or they
    // would be returned twice once the new holder ends.
    PixelBudget::Lease moved = std::move(*huge);
    huge.reset();
    QCOMPARE(budget.inFlight(), 150);
}

void PixelBudgetTest::aWaitingPageGoesOnWhenAnotherEnds()
{
    // 80 held and 50 wanted make 130, so the second page cannot go in before the first ends.
    PixelBudget budget(100);
    std::optional<PixelBudget::Lease> held = budget.tryAcquire(80);
    std::atomic<bool> inside = false;
    std::thread waiting([&] {
        const PixelBudget::Lease lease = budget.acquire(50);
        inside = true;
    });
    // The thread may reach acquire before or after this release; either way it must get in.
    held.reset();
    // A missed wake-up would hang here. Joining also ends the thread's lease, which the count of 0
    // below relies on.
    waiting.join();
    QVERIFY(inside);
    QCOMPARE(budget.inFlight(), 0);
}

void PixelBudgetTest::controlGroupLimit_data()
{
    // Files under a fake root, each "path=content"; the limit found, -1 for none.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<qint64>("limit");

    const QString v2 = QStringLiteral("sys/fs/cgroup/cgroup.controllers=memory pids");
    // This is 2^63 less 4096, so as a bound it limits nothing.
    const QString v1Root = QStringLiteral("sys/fs/cgroup/memory/memory.limit_in_bytes=9223372036854771712");
    // The parent sets none and the group 3 GiB. The trailing newlines must not spoil the path or
    // the number.
    QTest::newRow("v2, the group's own limit")
        << QStringList{QStringLiteral("proc/self/cgroup=0::/user.slice/app.scope\n"), v2,
                       QStringLiteral("sys/fs/cgroup/user.slice/memory.max=max"),
                       QStringLiteral("sys/fs/cgroup/user.slice/app.scope/memory.max=3221225472\n")}
        << qint64(3221225472);
    // The limit may sit on any level above the group: of 2 GiB and 3 GiB the smaller holds.
    QTest::newRow("v2, a parent's limit is tighter")
        << QStringList{QStringLiteral("proc/self/cgroup=0::/user.slice/app.scope"), v2,
                       QStringLiteral("sys/fs/cgroup/user.slice/memory.max=2147483648"),
                       QStringLiteral("sys/fs/cgroup/user.slice/app.scope/memory.max=3221225472")}
        << qint64(2147483648);
    QTest::newRow("v2, max all the way up")
        << QStringList{QStringLiteral("proc/self/cgroup=0::/user.slice/app.scope"), v2,
                       QStringLiteral("sys/fs/cgroup/user.slice/memory.max=max"),
                       QStringLiteral("sys/fs/cgroup/user.slice/app.scope/memory.max=max\n")}
        << qint64(-1);
    QTest::newRow("v2, a container's namespace shows its group as the root")
        << QStringList{QStringLiteral("proc/self/cgroup=0::/"), v2, QStringLiteral("sys/fs/cgroup/memory.max=3221225472")}
        << qint64(3221225472);
    // No folder matches the path named, so the limit at the mount's root is the one to find.
    QTest::newRow("v2, the host's path is not under a container's mount")
        << QStringList{QStringLiteral("proc/self/cgroup=0::/docker/4f2a"), v2,
                       QStringLiteral("sys/fs/cgroup/memory.max=3221225472")}
        << qint64(3221225472);
    // Each line reads number, controllers, path; only the one naming memory gives the group to
    // look up.
    QTest::newRow("v1, the memory hierarchy's group")
        << QStringList{QStringLiteral("proc/self/cgroup=5:devices:/\n4:memory:/batch/job7\n3:cpu:/\n0::/\n"), v1Root,
                       QStringLiteral("sys/fs/cgroup/memory/batch/job7/memory.limit_in_bytes=1073741824")}
        << qint64(1073741824);
    QTest::newRow("v1, memory shares a hierarchy")
        << QStringList{QStringLiteral("proc/self/cgroup=3:cpu,memory:/batch"), v1Root,
                       QStringLiteral("sys/fs/cgroup/memory/batch/memory.limit_in_bytes=1073741824")}
        << qint64(1073741824);
    // v1 says "no limit" with a number near the largest, which is more than any machine has.
    QTest::newRow("v1, no limit")
        << QStringList{QStringLiteral("proc/self/cgroup=4:memory:/"), v1Root} << qint64(9223372036854771712);
    // The empty controllers list shows that v2 does not manage memory here, so the v1 line
    // decides.
    QTest::newRow("hybrid: v2 without the memory controller, v1 with it")
        << QStringList{QStringLiteral("proc/self/cgroup=4:memory:/batch\n0::/batch"),
                       QStringLiteral("sys/fs/cgroup/unified/cgroup.controllers="),
                       QStringLiteral("sys/fs/cgroup/unified/batch/cgroup.procs=1"), v1Root,
                       QStringLiteral("sys/fs/cgroup/memory/batch/memory.limit_in_bytes=1073741824")}
        << qint64(1073741824);
    QTest::newRow("a limit that is no number")
        << QStringList{QStringLiteral("proc/self/cgroup=0::/a"), v2, QStringLiteral("sys/fs/cgroup/a/memory.max=lots")}
        << qint64(-1);
    QTest::newRow("no control groups") << QStringList{} << qint64(-1);
}

void PixelBudgetTest::controlGroupLimit()
{
    QFETCH(QStringList, files);
    QFETCH(qint64, limit);
    QTemporaryDir root;
    for (const QString &file : std::as_const(files)) {
        // Cut at the first equals sign: "proc/self/cgroup=0::/a" gives the path and the content
        // "0::/a". Any later sign stays in the content.
        const QString path = root.filePath(file.section(u'=', 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Writing 0 bytes is a success, as one row has a file with empty content. The file closes
        // at the end of each round, so its content is on disk before the search.
        QVERIFY(out.write(file.section(u'=', 1).toUtf8()) >= 0);
    }
    QCOMPARE(PixelBudget::controlGroupLimit(root.path()).value_or(-1), limit);
}
