#pragma once

#include "services/ai/model_runtime.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendral {

class Delay;

// A model runtime that answers from a script, on an injectable Delay, for tests of the model's
// users. It keeps the real runtime's one-active-model rules (same limit: same model; another
// limit: the held model closes and a build follows; a build may finish after a caller gave up)
// and records what it was asked. Create it with std::make_shared.
class ScriptedModelRuntime final : public ModelRuntime, public std::enable_shared_from_this<ScriptedModelRuntime> {
public:
    struct Reply {
        QString text;
        std::chrono::milliseconds after{0};
        std::optional<ModelRuntimeError> error;
    };
    struct ChatRecord {
        int maxTokens = 0; // the limit of the model the chat ran on
        ChatOptions options;
        QString message;
    };

    explicit ScriptedModelRuntime(Delay &delay);

    // How a chat is answered; by default "[]" at once.
    std::function<Reply(const QString &message, const ChatOptions &options)> responder;
    // How tokens are counted; by default one token for every four characters.
    std::function<int(const QString &systemInstruction, const QString &message)> tokenCounter;
    std::chrono::milliseconds buildTime{0};
    std::optional<QString> buildFailure;
    std::optional<QString> installFailure;

    // What happened.
    bool initialised = false;
    QStringList installs;
    std::vector<int> builds; // the limit of every build, in order
    int halts = 0;
    std::vector<ChatRecord> chats; // every reply asked for, in order

    void init() override;
    void installModel(const QString &path) override;
    QCoro::Task<std::shared_ptr<RuntimeModel>> activeModel(int maxTokens) override;
    void halt() override;

    // The limit of the model it holds (0: none).
    int activeLimit() const override;

private:
    friend class ScriptedModel;
    friend class ScriptedChat;
    struct Build;

    Delay &m_delay;
    quint64 m_epoch = 0; // moves on whenever the held model closes
    quint64 m_generation = 0; // moves on with every halt
    std::shared_ptr<RuntimeModel> m_model;
    std::shared_ptr<Build> m_build;
};

} // namespace quendral
