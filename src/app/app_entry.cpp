#include "app_entry.h"

#include "services/ai/ai_service.h"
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
    // Only locates node and the runtime script: the model is optional and never stops the start.
    globalAiService().initRuntime();
    return new PlaceholderRoot;
}

} // namespace quendral
