/*
 * Turns file paths sent by the host into the pending file. bind() installs the handler for later
 * "openFile" calls first and then starts the one question about the initial file. Both routes end
 * in pendingFilePath(), but the initial file must exist while a pushed path need not.
 */
#include "file_open_binding.h"

#include "guarded_zone.h"
#include "launch_file.h"

#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "services/app_messenger.h"
#include "services/log_categories.h"
#include "services/pending_file_path.h"

#include <stdexcept>

namespace quendral {

FileOpenBinding::FileOpenBinding(std::shared_ptr<BinaryMessenger> messenger) : m_messenger(std::move(messenger)) {}

FileOpenBinding &FileOpenBinding::instance()
{
    static FileOpenBinding binding;
    return binding;
}

std::shared_ptr<BinaryMessenger> FileOpenBinding::messenger() const
{
    // The shared instance holds no messenger, so the application's is looked up at each use.
    return m_messenger ? m_messenger : appMessenger();
}

void FileOpenBinding::handleOpenFile(const QVariant &argument)
{
    // No argument means no file and is no error; a value of another type is refused below.
    if (!argument.isValid() || argument.isNull())
        return;
    if (argument.typeId() != QMetaType::QString)
        throw std::invalid_argument("openFile expects a path text");
    const QString path = argument.toString();
    // A path that names no file still reaches the workspace, which says why it cannot open it.
    if (path.isEmpty())
        return;
    qCDebug(lcShell).noquote() << "[file_open] Received from native: " + path;
    pendingFilePath().setValue(path);
}

void FileOpenBinding::bind()
{
    const auto end = messenger();
    if (!end)
        return;
    // The handler captures nothing and calls a static method, so it does not depend on this
    // binding's lifetime. An unknown method is also answered with success.
    MethodChannel(fileOpenChannelName(), end).setMethodCallHandler([](const MethodCall &call, MethodResult result) {
        try {
            if (call.method == openFileMethod)
                handleOpenFile(call.arguments);
            result.success();
        } catch (const std::exception &e) {
            result.error(QStringLiteral("INVALID_ARGUMENT"), QString::fromUtf8(e.what()));
        }
    });
    startGuarded(askInitialFile());
}

QCoro::Task<> FileOpenBinding::askInitialFile()
{
    const auto end = messenger();
    if (!end)
        co_return;
    // The channel lives in the coroutine's frame, so it lasts through the wait; the binding itself
    // is not used after it.
    const MethodChannel channel(fileOpenChannelName(), end);
    QVariant answer;
    try {
        answer = co_await channel.invokeMethod(initialFileMethod);
    } catch (...) {
        // The host answers nothing here; the first start's file came with the arguments.
        co_return;
    }
    if (answer.typeId() != QMetaType::QString)
        co_return;
    const QString path = answer.toString();
    if (!isExistingFile(path))
        co_return;
    qCDebug(lcShell).noquote() << "[file_open] Initial file from native: " + path;
    pendingFilePath().setValue(path);
}

} // namespace quendral
