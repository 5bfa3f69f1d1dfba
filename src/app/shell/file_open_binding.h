#pragma once

#include "channel/binary_messenger.h"

#include <QCoroTask>
#include <QVariant>

#include <memory>

namespace quendral {

// The module's side of the file-open channel: the host's "openFile" calls set the pending
// file, and "getInitialFile" is asked once.
class FileOpenBinding {
public:
    // On the module's messenger when none is given.
    explicit FileOpenBinding(std::shared_ptr<BinaryMessenger> messenger = {});
    static FileOpenBinding &instance();

    // Installs the handler and asks for the initial file without waiting.
    void bind();

    // What a call does; throws std::invalid_argument for an argument that is not a text.
    static void handleOpenFile(const QVariant &argument);
    QCoro::Task<> askInitialFile();

    static inline const QString openFileMethod = QStringLiteral("openFile");
    static inline const QString initialFileMethod = QStringLiteral("getInitialFile");

private:
    std::shared_ptr<BinaryMessenger> messenger() const;
    std::shared_ptr<BinaryMessenger> m_messenger;
};

} // namespace quendral
