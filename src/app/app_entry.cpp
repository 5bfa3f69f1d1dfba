#include "app_entry.h"

#include "base/temp_folder.h"
#include "services/app_messenger.h"
#include "services/worker_pool.h"
#include "shell/guarded_zone.h"
#include "shell/module_root.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <chrono>

namespace quendral {

namespace {

// What the module's running work gets at the end, in all.
constexpr std::chrono::milliseconds kEndWait{1500};

} // namespace

QApplication *quendralCreateApplication(int &argc, char **argv)
{
    return new GuardedApplication(argc, argv);
}

QWidget *quendralAppMain(std::shared_ptr<BinaryMessenger> messenger, const QStringList &arguments)
{
    if (!messenger)
        return nullptr;
    setAppMessenger(std::move(messenger));
    return startModuleRoot(arguments);
}

bool quendralAppMayClose()
{
    return moduleMayClose();
}

void quendralAppEnd()
{
    // No page made from here on lands on the disk, so the work still running need not be
    // waited for long: a logout kills a program that takes its time.
    TempFolder::refuseNewFiles();
    QElapsedTimer waited;
    waited.start();
    // Work queued for a document nobody shows any more is dropped; work already running
    // (mostly a page being drawn or read) gets a moment to end.
    for (QThreadPool *pool : {&workerPool(), &displayPool(), QThreadPool::globalInstance()}) {
        pool->clear();
        pool->waitForDone(int(std::max<qint64>(0, kEndWait.count() - waited.elapsed())));
    }
    TempFolder::removeCreatedFiles();
}

} // namespace quendral
