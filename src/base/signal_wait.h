#pragma once

#include "latch.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace quendral {

namespace detail {

// What one emission of a signal carries: its one argument, or a tuple of several (none).
template <typename... Args> struct SignalValue {
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename Arg> struct SignalValue<Arg> {
    using type = std::remove_cvref_t<Arg>;
};

template <typename T> struct SignalWaitState : Latch {
    std::optional<T> value;
};

} // namespace detail

// Waits for one emission of `signal` from `sender` and yields what it carried; nothing when the
// sender is destroyed first (or is null). Use it for every wait on a dialog, sheet, menu or file
// dialog: qCoro(sender, &signal) resumes through a call queued on the sender, which Qt drops
// when the sender is deleted in between (WA_DeleteOnClose, a parent deleted on finished), and
// the waiting coroutine then never continues. Here the resume is queued on a gate that the
// waiting coroutine owns.
template <typename Sender, typename Owner, typename... Args>
QCoro::Task<std::optional<typename detail::SignalValue<Args...>::type>> signalOrGone(Sender *sender,
                                                                                   void (Owner::*signal)(Args...))
{
    static_assert(std::is_base_of_v<Owner, Sender>, "the signal must belong to the sender");
    using Value = typename detail::SignalValue<Args...>::type;
    auto state = std::make_shared<detail::SignalWaitState<Value>>();
    if (!sender)
        co_return std::nullopt;
    detail::SignalWaitState<Value> *gate = state.get();
    QObject::connect(static_cast<Owner *>(sender), signal, gate, [gate](const auto &...args) {
        if (gate->isOpen())
            return;
        gate->value.emplace(args...);
        gate->open();
    });
    QObject::connect(sender, &QObject::destroyed, gate, [gate] { gate->open(); });
    QCoro::Task<> opened = gate->wait();
    co_await std::move(opened);
    co_return std::move(state->value);
}

// The code a dialog or sheet sent with its finished(int); `gone` when it was destroyed without
// finishing (for a dialog, QDialog::Rejected: going away counts as cancel).
template <typename Dialog> QCoro::Task<int> finishedCode(Dialog *dialog, int gone)
{
    QCoro::Task<std::optional<int>> finishing = signalOrGone(dialog, &Dialog::finished);
    const std::optional<int> code = co_await std::move(finishing);
    co_return code.value_or(gone);
}

} // namespace quendral
