#pragma once

#include "file_bytes.h"
#include "services/ai/ai_service.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>

namespace quendral::test {

// Lets queued resumptions run.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A started coroutine whose end a test can look at without blocking on it.
struct Started {
    bool done = false;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<> track(QCoro::Task<T> task, std::shared_ptr<Started> state)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}

inline QString errorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace quendral::test
