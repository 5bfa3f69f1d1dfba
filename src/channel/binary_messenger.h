#pragma once

#include "channel_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace quendral {

class BinaryMessenger;

namespace detail {
struct MessengerLife;
struct ReplySlot;
}

// Called on the sending side's thread with the raw reply; an empty reply means nobody handled it.
using BinaryReply = std::function<void(const QByteArray &reply)>;

// The receiving side's handle for answering one message. Copyable, and callable from any
// thread; only the first answer counts. When the sender has gone away the answer is dropped.
class BinaryReplySender {
public:
    BinaryReplySender() = default;
    void operator()(const QByteArray &reply) const;
    bool isValid() const { return bool(m_slot); }

private:
    friend class BinaryMessenger;
    explicit BinaryReplySender(std::shared_ptr<detail::ReplySlot> slot) : m_slot(std::move(slot)) {}
    std::shared_ptr<detail::ReplySlot> m_slot;
};

using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReplySender reply)>;

// One end of the connection between the host and the application module. What one end
// sends reaches the handler that the other end registered for the channel. Messages and
// replies are bytes: neither side shares memory with the other, each owns what it decodes.
//
// Both ends live on the UI thread. Handlers run there, posted from the event loop, never
// inside send(). Replies may be sent from any thread: they are posted back to the UI thread,
// under a lock held only for that hand-over, and dropped when the sending end is gone.
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    ~BinaryMessenger() override;

    // Two connected ends: typically the host keeps the first and hands the second to the module.
    QUENDRAL_CHANNEL_EXPORT static std::pair<std::shared_ptr<BinaryMessenger>, std::shared_ptr<BinaryMessenger>> createPair();

    void send(const QString &channel, const QByteArray &message, BinaryReply reply = {});
    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler);

private:
    BinaryMessenger();
    void deliver(const QString &channel, const QByteArray &message, BinaryReplySender reply);

    std::shared_ptr<detail::MessengerLife> m_life;
    QPointer<BinaryMessenger> m_peer;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace quendral
