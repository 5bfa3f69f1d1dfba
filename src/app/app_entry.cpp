#include "app_entry.h"

#include "services/ai/ai_service.h"
#include "services/app_messenger.h"
#include "services/log_categories.h"
#include "services/library/library_service.h"
#include "workspace/document_picker_screen.h"

namespace quendral {

QWidget *quendralAppMain(std::shared_ptr<BinaryMessenger> messenger, const QStringList &arguments)
{
    if (!messenger)
        return nullptr;
    setAppMessenger(std::move(messenger));
    qCDebug(lcApp).noquote() << "[main] Started with" << arguments.size() << "argument(s)";
    // Only locates node and the runtime script: the model is optional and never stops the start.
    globalAiService().initRuntime();
    // Until the shell's root is in: the Scanner screen. A library that cannot start only
    // leaves scans unsaved (each save logs its failure).
    [](LibraryService &library) -> QCoro::Task<> {
        try {
            co_await library.init();
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << "[main] Library init failed:" << error.what();
        }
    }(LibraryService::instance());
    return new DocumentPickerScreen;
}

} // namespace quendral
