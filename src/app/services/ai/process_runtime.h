#pragma once

#include "model_runtime.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class QProcess;

namespace quendral {

class Latch;
class ProcessModel;

// The model runtime as a separate Node.js process (runtime/llm/llm_server.mjs, llama.cpp
// through node-llama-cpp) spoken to in JSON lines over stdin/stdout. It starts on first use;
// a crash, a failed start or a malformed line fails the pending requests and the next request
// starts a new process. halt() kills the process, so no abandoned generation lingers.
class ProcessRuntime final : public QObject, public ModelRuntime {
    Q_OBJECT
public:
    explicit ProcessRuntime(QObject *parent = nullptr);
    // A runtime with the given program and script, for tests and odd installs.
    ProcessRuntime(QString nodeProgram, QString script, QObject *parent = nullptr);
    ~ProcessRuntime() override;

    void init() override;
    void installModel(const QString &path) override;
    QCoro::Task<std::shared_ptr<RuntimeModel>> activeModel(int maxTokens) override;
    int activeLimit() const override;
    void halt() override;

    // The Node.js that runs the runtime script: $QUENDRAL_NODE, else the pinned Node.js 20 that
    // set-up installs beside the script (node/, where the machine's node is older than 20), else
    // node on PATH. Empty when there is none.
    static QString locateNode(const QString &script);
    // runtime/llm/llm_server.mjs ($QUENDRAL_LLM_SCRIPT, beside the program, or in the source tree).
    static QString locateScript();
    // Why the last scripts/setup.sh could not provide the runtime (its "unavailable" file beside
    // the script), or empty when it did not say.
    static QString setupVerdict(const QString &script);

    bool isRunning() const;
    // The running process's id, or 0 (tests stop and kill it from outside).
    qint64 processId() const;

private:
    friend class ProcessModel;
    friend class ProcessChat;

    struct Pending;
    struct Build;

    std::shared_ptr<Pending> send(QJsonObject body, qint64 *id = nullptr);
    static QCoro::Task<QJsonObject> awaitReply(std::shared_ptr<Pending> pending);
    void cancel(qint64 id);
    bool ensureProcess(QString *why);
    void onOutput(QProcess *process);
    void onProcessLost(QProcess *process, const QString &why);
    void dropProcess();
    void closeModel();
    void failAll(const QString &message);

    QString m_node;
    QString m_script;
    QString m_modelPath;
    QProcess *m_process = nullptr;
    qint64 m_nextId = 1;
    std::map<qint64, std::shared_ptr<Pending>> m_pending;
    quint64 m_modelEpoch = 0; // moves on whenever the held model closes
    std::shared_ptr<ProcessModel> m_model;
    std::shared_ptr<Build> m_build;
};

} // namespace quendral
