#pragma once

#include "engine_status.h"
#include "model_downloader.h"
#include "model_runtime.h"

#include "base/clock.h"
#include "services/log_categories.h"
#include "base/timeout.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace quendral {

class Latch;

// The model may not be used now (not ready, or switched off for the rest of the run).
class AiStateError : public std::runtime_error {
public:
    explicit AiStateError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Whether this is an ARM64 machine, on which the model is not offered; worked out once.
bool isWindowsArm64Host();

// The one language-model service of the process (see globalAiService()). Every change of the
// engine status, the download progress, the failure text or the disabled flag emits changed().
// UI thread only.
class AiService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<ModelRuntime> runtime;
        std::shared_ptr<ModelFileSource> modelSource;
        QString modelDirectory; // where the model file and "ai_init.log" live
        Delay *delay = nullptr; // time limits (system when null)
        Clock *clock = nullptr; // start-log times (system when null)
        std::function<bool()> isArm64Host; // isWindowsArm64Host when empty
    };

    static constexpr int kLoadTokens = 2048;
    static constexpr std::chrono::milliseconds kLoadTimeout{240000};
    static constexpr std::chrono::milliseconds kNerTimeout{120000};
    static constexpr int kNerOutputTokens = 160;

    // The service of the application: the node process runtime and the download into the
    // application-support folder.
    explicit AiService(QObject *parent = nullptr);
    explicit AiService(Dependencies dependencies, QObject *parent = nullptr);
    ~AiService() override;

    const std::shared_ptr<RuntimeModel> &inferenceModel() const { return m_inferenceModel; }
    EngineStatus engineStatus() const { return m_engineStatus; }
    double downloadProgress() const { return m_downloadProgress; }
    bool inferenceDisabled() const { return m_inferenceDisabled; }
    bool lastNerTimedOut() const { return m_lastNerTimedOut; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Whether a start is under way (the dashboard's retry waits for none).
    bool isStartInFlight() const { return m_initInFlight != nullptr; }
    bool isReady() const;
    ModelRuntime &runtime() const { return *m_runtime; }

    // The runtime's one-time set-up at application start. Never fails.
    void initRuntime();

    // Starts the model: file, install, load. Completes when the start ends and never fails: a
    // failed start leaves status error and errorMessage. Nothing happens in ready or error; a
    // caller during a start joins it (its callback gets nothing).
    QCoro::Task<> initEngine(ProgressCallback onProgress = {});
    // Only in error: back to unloaded for another start.
    void resetForRetry();

    // Whether a usable model file is there (after copying one over from the documents folder).
    static QCoro::Task<bool> hasModelCached();
    static QCoro::Task<bool> hasModelCached(QString modelDirectory, QString documentsDirectory);
    static QString _modelDirectory();
    static void _migrateModelFromDocuments(const QString &modelDirectory, const QString &documentsDirectory);

    // Runs a caller's model call while the model may be used, waiting at most `timeout`. Any
    // failure, the time-out included, switches model use off for the rest of the process and is
    // passed on; a time-out also stops the runtime so nothing keeps generating.
    template <typename Call>
    auto guardInference(Call call, std::chrono::milliseconds timeout)
        -> QCoro::Task<typename std::invoke_result_t<Call>::value_type>;

    // The person names the model finds in one page's text, in reply order. Never fails.
    QCoro::Task<QStringList> extractNames(QString pageText);
    static QStringList _parseNameList(const QString &reply);

Q_SIGNALS:
    void changed();

private:
    struct Start;

    QCoro::Task<> _doInitEngine(ProgressCallback onProgress);
    QCoro::Task<QString> _downloadModelFile(ProgressCallback onProgress);
    void _writeInitLog(const QString &tag, const QString &detail) const;
    void disableInference(const QString &why);
    Delay &delay() const { return m_delay ? *m_delay : Delay::system(); }

    struct PieceOutcome;
    QCoro::Task<PieceOutcome> askForNames(std::shared_ptr<RuntimeModel> model, QString piece);

    std::shared_ptr<RuntimeModel> m_inferenceModel;
    EngineStatus m_engineStatus = EngineStatus::unloaded;
    double m_downloadProgress = 0.0;
    std::shared_ptr<Start> m_initInFlight;
    bool m_inferenceDisabled = false;
    bool m_lastNerTimedOut = false;
    std::optional<QString> m_errorMessage;

    std::shared_ptr<ModelRuntime> m_runtime;
    std::shared_ptr<ModelFileSource> m_modelSource;
    QString m_modelDirectory;
    Delay *m_delay = nullptr;
    Clock *m_clock = nullptr;
    std::function<bool()> m_isArm64Host;
};

// The process-wide service, created at first use and owned by the application object.
AiService &globalAiService();
// Tests install a substitute before the first globalAiService(); the caller keeps ownership.
void setGlobalAiService(AiService *service);

template <typename Call>
auto AiService::guardInference(Call call, std::chrono::milliseconds timeout)
    -> QCoro::Task<typename std::invoke_result_t<Call>::value_type>
{
    using T = typename std::invoke_result_t<Call>::value_type;
    if (!isReady())
        throw AiStateError(QStringLiteral("AI model not loaded."));
    QPointer<AiService> self(this);
    std::shared_ptr<ModelRuntime> runtime = m_runtime;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        auto outcome = co_await withTimeout(call(), timeout, delay());
        bool finished = false;
        if constexpr (std::is_void_v<T>) {
            finished = outcome;
            result = true;
        } else {
            finished = outcome.has_value();
            if (finished)
                result = std::move(*outcome);
        }
        if (!finished) {
            runtime->halt();
            throw TimeoutError(QStringLiteral("AI inference timed out after %1 s.").arg(timeout.count() / 1000.0));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QString why;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            why = QString::fromUtf8(e.what());
        } catch (...) {
            why = QStringLiteral("unknown failure");
        }
        if (self)
            self->disableInference(why);
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

} // namespace quendral
