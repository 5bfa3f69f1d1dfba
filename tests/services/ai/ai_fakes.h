/*
 * Provides two fakes that tests steer through public fields and then question through their call
 * counters. The model source copies its script when called, waits on the injected delay, then
 * fails or reports progress and gives the path. The backend records the latest call and answers at
 * once.
 */
#pragma once

#include "services/ai/model_downloader.h"
#include "services/backend_functions.h"
#include "base/clock.h"

#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <functional>
#include <optional>

namespace quendral::test {

// A model file source that gives a path (or a failure) after an optional wait, reporting
// the given progress values first.
class FakeModelSource final : public ModelFileSource {
public:
    explicit FakeModelSource(Delay &delay) : m_delay(delay) {}

    QString path = QStringLiteral("/models/gemma3-1b-it-int4.gguf");
    std::optional<QString> failure;
    QList<double> progress{0.5, 1.0};
    std::chrono::milliseconds after{0};
    int calls = 0;

    QCoro::Task<QString> obtainModelFile(ProgressCallback onProgress) override
    {
        ++calls;
        // Copied before the wait, so a test that changes the fields meanwhile affects only later
        // calls.
        const QString result = path;
        const auto fail = failure;
        const auto values = progress;
        Delay &delay = m_delay;
        if (after.count() > 0)
            co_await delay.wait(after);
        // A failure is thrown after the wait but before any progress value is reported.
        if (fail)
            throw ModelDownloadError(*fail);
        for (double v : values)
            if (onProgress)
                onProgress(v);
        co_return result;
    }

private:
    Delay &m_delay;
};

// A backend whose "get-model-url" answers from a script.
class FakeBackend final : public BackendFunctions {
public:
    std::function<FunctionResponse()> answer;
    int calls = 0;
    QString lastName;
    QJsonObject lastBody;

    static FunctionResponse json(const QJsonValue &value, int status = 200)
    {
        return {status, QVariant::fromValue(value)};
    }

    QCoro::Task<FunctionResponse> invokeFunction(QString name, QJsonObject body) override
    {
        ++calls;
        lastName = name;
        lastBody = body;
        // The test must set answer first: calling an empty std::function throws
        // std::bad_function_call.
        co_return answer();
    }
};

} // namespace quendral::test
