/*
 * Turns method calls into byte messages on a named channel and their replies back into values or
 * exceptions. invokeMethod encodes the call, sends it and suspends on a PendingReply until the
 * reply arrives or the messenger is destroyed, then decodes the outcome. On the receiving side the
 * handler set by setMethodCallHandler gets the decoded call and a MethodResult, whose copies share
 * one ResultState. That state passes on the first answer and sends an error itself if it is
 * destroyed unanswered.
 */
#include "method_channel.h"

#include <QCoroSignal>
#include <QPointer>

#include <atomic>

namespace quendral {

namespace detail {

struct ResultState {
    BinaryReplySender reply;
    std::atomic<bool> answered{false};

    void answer(const QByteArray &bytes)
    {
        if (!answered.exchange(true))
            reply(bytes);
    }

    // Runs when the last MethodResult copy goes, so a handler may keep a copy and answer later,
    // and a caller still hears back if every copy is dropped.
    ~ResultState()
    {
        if (!answered.load())
            reply(StandardMethodCodec::encodeError(QStringLiteral("NO_REPLY"),
                                                   QStringLiteral("The handler finished without answering.")));
    }
};

} // namespace detail

namespace {

// Where a reply lands on the UI thread. It belongs to the waiting coroutine's frame; the
// messenger's reply callback only holds a QPointer to it.
class PendingReply : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QByteArray bytes;
    bool closed = false;

    void deliver(const QByteArray &reply)
    {
        if (done)
            return;
        // Set before the signal, because the slot may resume the coroutine at once and that code
        // reads these fields.
        done = true;
        bytes = reply;
        Q_EMIT finished();
    }

    void close()
    {
        if (done)
            return;
        done = true;
        closed = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

} // namespace

MethodResult::MethodResult(BinaryReplySender reply) : m_state(std::make_shared<detail::ResultState>())
{
    m_state->reply = std::move(reply);
}

void MethodResult::success(const QVariant &result) const
{
    QByteArray bytes;
    try {
        bytes = StandardMethodCodec::encodeSuccess(result);
    } catch (const CodecError &e) {
        // A result that cannot be encoded still produces an answer: the caller gets an error with
        // the codec's message.
        bytes = StandardMethodCodec::encodeError(QStringLiteral("ENCODE_ERROR"), e.message());
    }
    m_state->answer(bytes);
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details) const
{
    QByteArray bytes;
    try {
        bytes = StandardMethodCodec::encodeError(code, message, details);
    } catch (const CodecError &e) {
        // The details are the part that can hold an unsupported type, so the second attempt leaves
        // them out and keeps code and message.
        bytes = StandardMethodCodec::encodeError(code, message);
    }
    m_state->answer(bytes);
}

void MethodResult::notImplemented() const
{
    m_state->answer(StandardMethodCodec::encodeNotImplemented());
}

MethodChannel::MethodChannel(QString name, std::shared_ptr<BinaryMessenger> messenger)
    : m_name(std::move(name)), m_messenger(std::move(messenger))
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Everything this coroutine needs after its co_await lives in its own frame: the channel
    // and the messenger may both be gone by the time the reply comes (house rule for all
    // coroutines: no member, reference or raw pointer is used across a co_await).
    auto pending = std::make_unique<PendingReply>();
    // Becomes null when the coroutine frame and its PendingReply are destroyed, which turns a late
    // reply into a no-op.
    QPointer<PendingReply> target = pending.get();
    // Queued, so the coroutine resumes from the event loop and not in the middle of the
    // messenger's destruction. The connection ends with pending, its receiver.
    QObject::connect(m_messenger.get(), &QObject::destroyed, pending.get(), &PendingReply::close,
                     Qt::QueuedConnection);
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall(method, arguments),
                      [target](const QByteArray &reply) {
                          if (target)
                              target->deliver(reply);
                      });
    // Waiting after finished was already emitted would never end, hence the check first.
    if (!pending->done)
        co_await qCoro(pending.get(), &PendingReply::finished);

    if (pending->closed)
        throw MethodChannelError(QStringLiteral("CHANNEL_CLOSED"),
                                 QStringLiteral("The channel closed before %1 was answered.").arg(method));
    MethodReply reply;
    try {
        reply = StandardMethodCodec::decodeReply(pending->bytes);
    } catch (const CodecError &e) {
        throw MethodChannelError(QStringLiteral("INVALID_REPLY"), e.message());
    }
    switch (reply.kind) {
    case MethodReply::Kind::success:
        co_return reply.result;
    case MethodReply::Kind::error:
        throw MethodChannelError(reply.errorCode, reply.errorMessage, reply.errorDetails);
    case MethodReply::Kind::notImplemented:
        break;
    }
    // Reached only by the notImplemented reply; the final true is what isNotImplemented() reports
    // to the caller.
    throw MethodChannelError(QStringLiteral("NOT_IMPLEMENTED"),
                             QStringLiteral("No handler for %1 on this channel.").arg(method), {}, true);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](const QByteArray &message,
                                                                          BinaryReplySender reply) {
        // Created before decoding so that a malformed message can be answered too.
        MethodResult result(reply);
        MethodCall call;
        try {
            call = StandardMethodCodec::decodeMethodCall(message);
        } catch (const CodecError &e) {
            result.error(QStringLiteral("INVALID_MESSAGE"), e.message());
            return;
        }
        try {
            // Exceptions become error replies here. A MethodChannelError keeps its code, message
            // and details; others get the code ERROR. If the handler answered before throwing,
            // that first answer stands.
            handler(call, result);
        } catch (const MethodChannelError &e) {
            result.error(e.code(), e.message(), e.details());
        } catch (const std::exception &e) {
            result.error(QStringLiteral("ERROR"), QString::fromUtf8(e.what()));
        } catch (...) {
            result.error(QStringLiteral("ERROR"), QStringLiteral("Unknown failure."));
        }
    });
}

} // namespace quendral

#include "method_channel.moc"
