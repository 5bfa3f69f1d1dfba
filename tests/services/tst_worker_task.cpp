#include "tst_worker_task.h"

#include "await.h"
#include "services/worker_task.h"

#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

using namespace quendral;

namespace {

int niceOfThisThread()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

} // namespace

// A render or any other job on the worker pool runs at a lower priority than the UI thread,
// which keeps its own: with every core busy the window still gets one first.
void WorkerTaskTest::workersGiveWayToTheUiThread()
{
    const int ui = niceOfThisThread();
    const int worker = test::await(runInWorker([] { return niceOfThisThread(); }));
    QVERIFY2(worker > ui || ui == 19, qPrintable(QStringLiteral("worker %1, UI %2").arg(worker).arg(ui)));
    // Once lowered a pool thread stays where it is; it is not pushed further job by job.
    QCOMPARE(test::await(runInWorker([] { return niceOfThisThread(); })), worker);
    QCOMPARE(niceOfThisThread(), ui);
}
