/*
 * Stands in for everything the chat controller depends on, so that a test decides when the engine,
 * router, model and clock answer and what they say. The fakes record each request before they wait
 * or fail, which keeps failed calls countable. ChatRig wires them into a real controller and takes
 * a snapshot of the conversation at each change signal. A test sets the public fields first, sends
 * a line, then compares snapshots, recorded calls and the list of broken invariants. Nothing here
 * asserts by itself: a test that does not look at that list will not notice a violation.
 */
#pragma once

#include "detection/detection_error.h"
#include "fake_delay.h"
#include "base/latch.h"
#include "workspace/canvas/haptics.h"
#include "workspace/chat/chat_ports.h"
#include "workspace/chat/copilot_chat_controller.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <optional>

namespace chattest {

using namespace quendral;

// Lets queued resumptions run.
inline void settle()
{
    // Several passes, because a resumed coroutine may queue a further resumption. Code that gets a
    // longer chain of steps may need more of them, or tests will look too early.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The engine: sends its progress texts, then waits at its gate (when set), then answers.
struct FakeEngine final : ChatEngine {
    bool document = true;
    QStringList progressBefore;
    QStringList progressAfter;
    // Null means the run does not pause. It has to be set before the send, since a run looks at it
    // once, after its first progress texts.
    std::shared_ptr<Latch> gate;
    QString reply = QStringLiteral("Redacted 2 items.");
    bool fails = false;
    QList<RedactionIntent> intents;
    // Counts runs that got past the gate, failing ones included, because it is raised before the
    // throw.
    int finished = 0;

    bool hasActiveDocument() const override { return document; }
    QCoro::Task<IntentResult> executeIntent(RedactionIntent intent, ProgressCallback onProgress) override
    {
        intents.append(intent);
        for (const QString &text : progressBefore)
            onProgress(1, 2, text);
        if (gate) {
            // The local copy keeps the latch alive for the suspended run, even if the test puts
            // another gate in the field meanwhile.
            const std::shared_ptr<Latch> held = gate;
            co_await held->wait();
        }
        for (const QString &text : progressAfter)
            onProgress(2, 2, text);
        ++finished;
        if (fails)
            throw DetectionError(QStringLiteral("pass broke"));
        co_return IntentResult{reply, std::nullopt, {}};
    }
};

struct FakeRouter final : ChatIntentRouter {
    // Empty means the router found no command in the line.
    std::optional<RedactionIntent> answer;
    bool fails = false;
    QStringList lines;

    QCoro::Task<std::optional<RedactionIntent>> parseWithLlm(QString line) override
    {
        // Noted before the throw, so a test can tell a broken router from one that was not asked.
        lines.append(line);
        if (fails)
            throw std::runtime_error("router broke");
        co_return answer;
    }
};

struct FakeModel final : ChatModel {
    // Independent of `ready`: a test for a usable model sets both, and a failure clears only
    // `ready`.
    EngineStatus status = EngineStatus::unloaded;
    bool ready = false;
    // An empty optional stands for a response that is not text, which differs from an empty
    // string.
    std::optional<QString> reply = QStringLiteral("A model answer.");
    bool fails = false;
    struct Call {
        int tokenLimit;
        ChatOptions options;
        QString message;
        std::chrono::milliseconds timeout;
    };
    QList<Call> calls;

    EngineStatus engineStatus() const override { return status; }
    bool isReady() const override { return ready; }
    QCoro::Task<std::optional<QString>> guardedChat(int tokenLimit, ChatOptions options, QString message,
                                                   std::chrono::milliseconds timeout) override
    {
        calls.append({tokenLimit, options, message, timeout});
        if (fails) {
            // What the real guard does to the service on any failure.
            ready = false;
            throw TimeoutError(QStringLiteral("AI inference timed out after 30 s."));
        }
        co_return reply;
    }
};

struct RecordingHaptics final : Haptics {
    QStringList pulses;
    void lightImpact() override { pulses.append(QStringLiteral("light")); }
    void mediumImpact() override { pulses.append(QStringLiteral("medium")); }
    void selectionClick() override { pulses.append(QStringLiteral("selection")); }
};

// Lines beginning with "Redact " parse as a command on the rest.
inline std::optional<RedactionIntent> fakeParser(const QString &line)
{
    // Case and the blank both count: "Redact all emails" gives the target "all emails" after the 7
    // characters of the prefix, while "redact all emails" or a leading blank gives no command.
    if (!line.startsWith(QLatin1String("Redact ")))
        return std::nullopt;
    return RedactionIntent(RedactionAction::redact, line.mid(7));
}

// A controller on fakes that checks the conversation's invariant at every update.
struct ChatRig {
    // Declared ahead of `chat`, as are the haptics, because the controller gets plain pointers to
    // both and members are destroyed in reverse order.
    FakeDelay delay;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<FakeModel> model = std::make_shared<FakeModel>();
    RecordingHaptics haptics;
    std::unique_ptr<CopilotChatController> chat;
    CopilotChatController *controller = nullptr; // stays valid when a sheet takes `chat` over
    int updates = 0;
    QList<QStringList> snapshots; // the conversation at every update
    QStringList broken; // invariant failures, with the update they happened in

    ChatRig()
    {
        CopilotChatController::Parts parts;
        parts.engine = engine;
        parts.parser = fakeParser;
        parts.router = router;
        parts.model = model;
        parts.delay = &delay;
        parts.haptics = &haptics;
        chat = std::make_unique<CopilotChatController>(std::move(parts));
        controller = chat.get();
        // The lambda points into this rig, so whoever takes `chat` over must destroy it before the
        // rig goes. Using the controller as context ends the connection with it.
        QObject::connect(chat.get(), &CopilotChatController::changed, chat.get(), [this] { check(); });
    }
    ~ChatRig()
    {
        // The controller goes first, then the clock runs far past any wait used here, so that
        // suspended sends wake up and end while the fakes still exist.
        chat.reset();
        delay.advance(std::chrono::hours(1));
        settle();
    }

    void check()
    {
        ++updates;
        snapshots.append(shown());
        const QList<ChatMessage> &m = controller->messages();
        const qsizetype loading = std::count_if(m.begin(), m.end(), [](const ChatMessage &x) { return x.isLoading; });
        const bool last = !m.isEmpty() && m.last().isLoading;
        // At most one loading message, in last place, and present exactly while a send is running.
        // An update that shows just the user's line therefore needs isSending() to be false still.
        if (loading > 1 || (loading == 1 && !last) || (loading == 1) != controller->isSending())
            broken.append(QStringLiteral("update %1").arg(updates));
    }

    // Sends and lets every step that does not wait on a gate or a timer run.
    void send(const QString &line)
    {
        chat->_sendMessage(line);
        settle();
    }

    QStringList shown() const
    {
        // Reads through `controller`, so it works after a sheet has taken `chat`, but not once the
        // controller is destroyed. "L:" with nothing behind it is a loading message without
        // progress text.
        QStringList out;
        for (const ChatMessage &m : controller->messages())
            out.append((m.isUser ? "U:" : m.isLoading ? "L:" : "A:") + m.text);
        return out;
    }
};

} // namespace chattest
