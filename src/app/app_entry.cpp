#include "app_entry.h"

#include "services/app_messenger.h"
#include "services/log_categories.h"
#include "shell/placeholder_root.h"

namespace quendral {

QWidget *quendralAppMain(std::shared_ptr<BinaryMessenger> messenger, const QStringList &arguments)
{
    if (!messenger)
        return nullptr;
    setAppMessenger(std::move(messenger));
    qCDebug(lcApp).noquote() << "[main] Started with" << arguments.size() << "argument(s)";
    return new PlaceholderRoot;
}

} // namespace quendral
