#pragma once

#include "channel/binary_messenger.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>

namespace quendral {

class FileOpenForwarder;
class HostWindow;
class SingleInstance;

// The single-instance step of the start, before any window or module: either this start
// becomes the running instance (it listens at once, so files handed over while the module
// starts are kept), or it hands its file to the running one and the program ends.
class HostInstance : public QObject {
    Q_OBJECT
public:
    // guardFolder: where the instance lock lives (the application-support folder in the
    // program); socketFolder: the private per-user folder (TempFolder::defaultPath()).
    HostInstance(const QString &guardFolder, const QString &socketFolder,
                 std::chrono::milliseconds timeout = std::chrono::seconds(3), QObject *parent = nullptr);
    // Lock and socket in one private folder.
    explicit HostInstance(const QString &folder, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                          QObject *parent = nullptr);
    ~HostInstance() override;

    // arguments: as Qt leaves them after its own options, without the program path.
    // True on a second start whose file the running instance took: the program exits 0. A
    // start whose hand-over nobody answered goes on alone, so every start ends in a window.
    bool handOverIfSecondStart(const QStringList &arguments);

    void setMessenger(std::shared_ptr<BinaryMessenger> messenger);
    // The window each hand-over brings to the front.
    void setWindow(HostWindow *window);

    FileOpenForwarder &forwarder() { return *m_forwarder; }
    SingleInstance &singleInstance() { return *m_single; }

private:
    void onHandOver();

    std::chrono::milliseconds m_timeout;
    SingleInstance *m_single;
    FileOpenForwarder *m_forwarder;
    QPointer<HostWindow> m_window;
};

} // namespace quendral
