/*
 * Carries byte messages between two connected ends and brings each answer back to the sender
 * through the Qt event loop. send wraps the callback in a slot and posts deliver to the peer,
 * which looks up the channel's handler; the handler's answer goes through BinaryReplySender and is
 * posted to the sending end. The shared MessengerLife record, guarded by its mutex, tells a
 * replying thread whether that end still exists.
 */
#include "binary_messenger.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcMessenger, "quendral.channel")

namespace quendral {

namespace detail {

// Outlives its messenger so that worker threads can tell whether it is still there.
struct MessengerLife {
    std::mutex mutex;
    BinaryMessenger *messenger = nullptr;
};

// Shared by all copies of one BinaryReplySender, so an answer through one copy silences the
// others.
struct ReplySlot {
    std::shared_ptr<MessengerLife> sender;
    BinaryReply callback;
    std::atomic<bool> answered{false};
};

} // namespace detail

void BinaryReplySender::operator()(const QByteArray &reply) const
{
    // The exchange is atomic: of two threads answering at once, exactly one sees false and goes
    // on.
    if (!m_slot || m_slot->answered.exchange(true))
        return;
    if (!m_slot->callback)
        return;
    std::lock_guard lock(m_slot->sender->mutex);
    BinaryMessenger *target = m_slot->sender->messenger;
    if (!target) {
        qCDebug(lcMessenger) << "BinaryMessenger: reply dropped, its receiver is gone";
        return;
    }
    // Posting is thread-safe, and the messenger cannot be destroyed while we hold the lock;
    // Qt discards the posted call if the messenger is destroyed before it runs.
    QMetaObject::invokeMethod(
        target, [callback = m_slot->callback, reply]() { callback(reply); }, Qt::QueuedConnection);
}

BinaryMessenger::BinaryMessenger() : m_life(std::make_shared<detail::MessengerLife>())
{
    m_life->messenger = this;
}

BinaryMessenger::~BinaryMessenger()
{
    // Waits for a reply being posted at this moment. This body runs before the QObject base is
    // torn down, so a non-null pointer seen under the lock is still a valid target.
    std::lock_guard lock(m_life->mutex);
    m_life->messenger = nullptr;
}

std::pair<std::shared_ptr<BinaryMessenger>, std::shared_ptr<BinaryMessenger>> BinaryMessenger::createPair()
{
    std::shared_ptr<BinaryMessenger> a(new BinaryMessenger);
    std::shared_ptr<BinaryMessenger> b(new BinaryMessenger);
    a->m_peer = b.get();
    b->m_peer = a.get();
    return {a, b};
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message, BinaryReply reply)
{
    auto slot = std::make_shared<detail::ReplySlot>();
    slot->sender = m_life;
    slot->callback = std::move(reply);
    BinaryReplySender sender(slot);
    QPointer<BinaryMessenger> peer = m_peer;
    if (!peer) {
        // Even without a peer the empty reply is queued, so the callback does not run inside send.
        sender(QByteArray());
        return;
    }
    QMetaObject::invokeMethod(
        peer.data(), [peer, channel, message, sender]() { peer->deliver(channel, message, sender); },
        Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void BinaryMessenger::deliver(const QString &channel, const QByteArray &message, BinaryReplySender reply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        reply(QByteArray());
        return;
    }
    // Copy: the handler may replace itself while it runs.
    const BinaryMessageHandler handler = it.value();
    try {
        handler(message, reply);
    } catch (const std::exception &e) {
        qCWarning(lcMessenger) << "BinaryMessenger: handler failed on" << channel << ":" << e.what();
        // Has no effect if the handler had answered before it threw, because the slot takes only
        // the first answer.
        reply(QByteArray());
    }
}

} // namespace quendral
