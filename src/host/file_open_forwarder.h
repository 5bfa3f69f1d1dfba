#pragma once

#include "channel/binary_messenger.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

namespace quendral {

// Sends handed-over paths to the application as "openFile" on the file-open channel. A path
// that arrives before the application has installed its handler (during start-up, or before
// the messenger exists) is kept and delivered, in order, once the handler answers. After
// that, paths go out without waiting for any reply.
class FileOpenForwarder : public QObject {
    Q_OBJECT
public:
    explicit FileOpenForwarder(std::chrono::milliseconds retryInterval = std::chrono::milliseconds(250),
                               QObject *parent = nullptr);

    void setMessenger(std::shared_ptr<BinaryMessenger> messenger);
    void deliver(const QString &path);

    qsizetype pendingCount() const { return m_pending.size(); }

private:
    void pump();
    QCoro::Task<> probe(QString path);
    void sendUnawaited(const QString &path);

    std::chrono::milliseconds m_retryInterval;
    std::shared_ptr<BinaryMessenger> m_messenger;
    QStringList m_pending;
    bool m_handlerSeen = false;
    bool m_probing = false;
};

} // namespace quendral
