#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quendral {

// A failure of the model runtime, with a readable message.
class ModelRuntimeError : public std::runtime_error {
public:
    enum class Kind {
        failed,          // the runtime reported an error (load, chat)
        contextOverflow, // the message does not fit the model's token limit
        ended,           // the chat or its model was ended before the reply
        processLost,     // the process crashed, would not start, spoke nonsense or was stopped
    };
    explicit ModelRuntimeError(const QString &message, Kind kind = Kind::failed)
        : std::runtime_error(message.toStdString()), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

// A caller's time limit ran out.
class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct ChatOptions {
    int maxOutputTokens = 256;
    int topK = 1;
    double temperature = 0.0;
    std::optional<int> seed;   // none: the runtime's own default
    QString systemInstruction; // empty: no system prompt at all
};

// One chat on a model: a system instruction, one user message, one reply.
class RuntimeChat {
public:
    virtual ~RuntimeChat() = default;
    virtual void addUserMessage(const QString &text) = 0;
    // The model's reply to the messages added. Fails with ModelRuntimeError.
    virtual QCoro::Task<QString> reply() = 0;
};

// A model with a token limit (the size of its context: message and reply together).
class RuntimeModel {
public:
    virtual ~RuntimeModel() = default;
    virtual int maxTokens() const = 0;
    // Opening a chat ends the model's previous chat. Throws ModelRuntimeError on a closed model.
    virtual std::shared_ptr<RuntimeChat> openChat(const ChatOptions &options) = 0;
    // The tokens a chat of this system instruction and user message takes before its reply,
    // counted in the model's chat template.
    virtual QCoro::Task<int> countTokens(QString systemInstruction, QString message) = 0;
};

// The on-device model runtime. It holds one active model: asked for the limit of the model it
// holds it gives that model (a request during a build of that limit waits for the build); asked
// for another limit it closes the held model, whose chat ends, and builds a new one.
class ModelRuntime {
public:
    virtual ~ModelRuntime() = default;
    // One-time set-up at start; never fails (a runtime that cannot run fails its requests).
    virtual void init() = 0;
    // Records the model file to load. Throws ModelRuntimeError when it is no readable file.
    virtual void installModel(const QString &path) = 0;
    // The active model for the limit, built when needed. Fails with ModelRuntimeError.
    virtual QCoro::Task<std::shared_ptr<RuntimeModel>> activeModel(int maxTokens) = 0;
    // The limit of the open model it holds (0: none). A caller that only counts tokens asks
    // activeModel for this limit, which switches nothing.
    virtual int activeLimit() const { return 0; }
    // Stops whatever runs (after a time-out): pending requests fail, the held model closes, and
    // the next request starts afresh.
    virtual void halt() = 0;
};

} // namespace quendral
