#pragma once

#include "base_export.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace quendral {

// A one-shot gate a coroutine can wait on. Opening it before anyone waits is not lost.
class QUENDRAL_BASE_EXPORT Latch : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }

    void open()
    {
        if (m_open)
            return;
        m_open = true;
        Q_EMIT opened();
    }

    // The caller must keep the latch alive across the wait (own it in the coroutine frame).
    QCoro::Task<> wait()
    {
        if (!m_open)
            co_await qCoro(this, &Latch::opened);
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

} // namespace quendral
