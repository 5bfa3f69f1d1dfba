#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace quendral::test {

namespace detail {
template <typename T> struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};
template <> struct Settled<void> {
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task)
{
    Settled<T> out;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out.value.emplace(co_await std::move(task));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}
} // namespace detail

// Runs the event loop until the task ends; returns its result or rethrows its exception.
// (QCoro::waitFor never returns when the task throws, so tests use this instead.)
template <typename T> T await(QCoro::Task<T> task)
{
    auto settled = QCoro::waitFor(detail::settle<T>(std::move(task)));
    if (settled.error)
        std::rethrow_exception(settled.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled.value);
}

} // namespace quendral::test
