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

bool quendralAppMayClose()
{
    return moduleMayClose();
}

void quendralAppEnd()
{
    // No page made from here on lands on the disk.
    TempFolder::refuseNewFiles();
    // Work queued for a document nobody shows any more is dropped, and work already running is
    // not waited for: a page being drawn can spend seconds inside one drawing step, and a logout
    // kills a program that takes its time. Nothing is lost by ending it: every file the program
    // keeps is written whole under a temporary name and then put in place, so a write cut short
    // leaves the old file, and the temporary files go here.
    for (QThreadPool *pool : {&workerPool(), &displayPool(), QThreadPool::globalInstance()})
        pool->clear();
    TempFolder::removeCreatedFiles();
}

} // namespace quendral
