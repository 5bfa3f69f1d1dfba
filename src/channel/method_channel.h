#pragma once

#include "binary_messenger.h"
#include "channel_export.h"
#include "channel_error.h"
#include "standard_method_codec.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace quendral {

namespace detail {
struct ResultState;
}

// The receiving side's answer to one method call. Copyable and callable from any thread;
// only the first answer counts. A call whose every MethodResult is dropped unanswered
// gets an error reply, so the caller never waits forever.
class MethodResult {
public:
    explicit MethodResult(BinaryReplySender reply);

    QUENDRAL_CHANNEL_EXPORT void success(const QVariant &result = {}) const;
    QUENDRAL_CHANNEL_EXPORT void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    QUENDRAL_CHANNEL_EXPORT void notImplemented() const;

private:
    std::shared_ptr<detail::ResultState> m_state;
};

using MethodCallHandler = std::function<void(const MethodCall &call, MethodResult result)>;

// A named channel over a messenger, speaking StandardMethodCodec.
class QUENDRAL_CHANNEL_EXPORT MethodChannel {
public:
    MethodChannel(QString name, std::shared_ptr<BinaryMessenger> messenger);

    const QString &name() const { return m_name; }

    // Yields the result, or throws MethodChannelError (isNotImplemented() when nobody handles
    // the method, code "CHANNEL_CLOSED" when the messenger went away before the reply came).
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // Handlers run on the UI thread and may answer later from any thread. A handler that throws
    // answers with an error: a MethodChannelError keeps its code, anything else becomes "ERROR".
    // An empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    std::shared_ptr<BinaryMessenger> m_messenger;
};

} // namespace quendral
