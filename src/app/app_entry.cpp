#include "app_entry.h"

#include "base/temp_folder.h"
#include "services/app_messenger.h"
#include "services/worker_pool.h"
#include "shell/guarded_zone.h"
#include "shell/module_root.h"

#include <QThreadPool>

namespace quendral {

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

void quendralAppEnd()
{
    // Work queued for a document nobody shows any more is dropped; work already running ends.
    for (QThreadPool *pool : {&workerPool(), &displayPool(), QThreadPool::globalInstance()}) {
        pool->clear();
        pool->waitForDone();
    }
    TempFolder::removeCreatedFiles();
}

} // namespace quendral
