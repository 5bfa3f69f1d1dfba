#pragma once

#include <QElapsedTimer>

#include <chrono>

namespace quendral {

// A long run on the UI thread cut into stretches: between two pieces of work the run asks
// whether its stretch is spent, yields to the event loop if so, and starts the next one.
class UiTimeSlice {
public:
    explicit UiTimeSlice(std::chrono::milliseconds budget) : m_budget(budget.count()) { m_timer.start(); }

    bool spent() const { return m_timer.elapsed() >= m_budget; }
    void restart() { m_timer.restart(); }

private:
    qint64 m_budget;
    QElapsedTimer m_timer;
};

} // namespace quendral
