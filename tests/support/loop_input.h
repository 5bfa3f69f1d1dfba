#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quendral::test {

// Delivers input from inside the event loop, as a person's click arrives. Input sent straight
// from the test body runs outside any loop, where Qt holds back deferred deletes: a dialog that
// deletes itself on closing then still exists when queued calls run, and a wait that loses
// them looks sound.
inline void fromLoop(std::function<void()> input)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(input));
}

// Runs the event loop until the task ends or `limitMs` passes: its result, or nothing when it
// never ended (a wait that never resumes fails the test instead of hanging it).
template <typename T> std::optional<T> awaitWithin(QCoro::Task<T> task, int limitMs = 5000)
{
    auto result = std::make_shared<std::optional<T>>();
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    auto drive = [](QCoro::Task<T> work, std::shared_ptr<std::optional<T>> out,
                    QPointer<QEventLoop> l) -> QCoro::Task<> {
        out->emplace(co_await std::move(work));
        if (l)
            l->quit();
    };
    [[maybe_unused]] QCoro::Task<> driving = drive(std::move(task), result, guard);
    if (!result->has_value()) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *result;
}

} // namespace quendral::test
