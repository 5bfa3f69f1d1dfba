/*
 * Test doubles for the shell's log, its model service and its sign-in source. A test sets the
 * public fields, hands the fakes to the code under test and then moves things on by opening a
 * gate, calling announce() or sending an event. Setting a field notifies nobody by itself.
 */
#pragma once

#include "shell/ai_engine_port.h"
#include "shell/auth_source.h"

#include "base/latch.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quendral::test {

// Collects the shell's log lines (debug included) while it lives.
class ShellLog {
public:
    ShellLog();
    ~ShellLog();
    QStringList lines;
    int count(const QString &line) const { return int(lines.count(line)); }
    int countStartingWith(const QString &prefix) const;

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &);
    static void filter(QLoggingCategory *category);
    // The handler that was installed before; the destructor puts it back.
    QtMessageHandler m_previous;
};

// A model service whose answers the test sets; gates hold a check or a start open.
class FakeAiPort final : public AiEnginePort {
public:
    EngineStatus status = EngineStatus::unloaded;
    // What downloadProgress() answers; initEngine() passes progressToReport to its callback and
    // leaves this alone.
    double progress = 0;
    std::optional<QString> error;
    bool ready = false;
    bool inFlight = false;
    bool cached = false;
    bool initThrows = false;
    std::vector<double> progressToReport;
    // Null lets the check or start run through without waiting.
    std::shared_ptr<Latch> cacheGate;
    std::shared_ptr<Latch> initGate;
    int cachedCalls = 0;
    int initCalls = 0;
    int resetCalls = 0;

    EngineStatus engineStatus() const override { return status; }
    double downloadProgress() const override { return progress; }
    std::optional<QString> errorMessage() const override { return error; }
    bool isReady() const override { return ready; }
    bool isStartInFlight() const override { return inFlight; }
    QCoro::Task<> initEngine(std::function<void(double)> onProgress) override;
    void resetForRetry() override { ++resetCalls; }
    QCoro::Task<bool> hasModelCached() override;
    // Call after changing fields, so that listeners read them again.
    void announce() { Q_EMIT changed(); }
};

// A backend whose sign-in stream the test drives; deliveries are queued like the real one's.
class FakeAuth final : public AuthSource {
public:
    bool backend = false;
    bool session = false;
    // Replayed to each new listener; empty means there is nothing to replay.
    std::optional<Event> latest;

    bool available() const override { return backend; }
    bool hasSession() const override { return session; }
    void listen(QObject *context, Listener listener) override;
    void send(EventKind kind, bool withSession);
    int listenerCount() const;

private:
    struct Entry {
        // Turns null when the context dies; such entries stay in the list but are skipped and not
        // counted.
        QPointer<QObject> context;
        Listener listener;
    };
    std::vector<Entry> m_listeners;
};

} // namespace quendral::test
