#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace quendral {

// Bounds the bytes of page pixels that the recognition workers hold at once. A worker waits for
// its page's share before it decodes the page; a page larger than the whole budget is let in
// when nothing else is in flight, so every page is read in the end.
class PixelBudget {
public:
    explicit PixelBudget(qint64 capacity);
    PixelBudget(const PixelBudget &) = delete;
    PixelBudget &operator=(const PixelBudget &) = delete;

    // Held while the page's pixels are; gives its share back when it goes.
    class Lease {
    public:
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&) = delete;
        ~Lease();

    private:
        friend class PixelBudget;
        Lease(PixelBudget *budget, qint64 amount) : m_budget(budget), m_amount(amount) {}
        PixelBudget *m_budget;
        qint64 m_amount;
    };

    // Waits until `amount` fits beside what is in flight.
    Lease acquire(qint64 amount);
    // The lease at once when it fits, else none: for tables of what fits.
    std::optional<Lease> tryAcquire(qint64 amount);

    qint64 capacity() const { return m_capacity; }
    qint64 inFlight() const;

    // The pixels' share of the memory this process may use: a quarter of the machine's, or of its
    // control group's limit where that is lower (a container, a systemd slice), so that
    // recognition leaves room for the window, the library and everything else.
    static qint64 forThisMachine() { return chooseForThisMachine().bytes; }
    // The same, with the limit it was taken from, in words for the log.
    struct Choice {
        qint64 bytes = 0;
        QString source;
    };
    static Choice chooseForThisMachine();
    // The tightest memory limit of the process's control groups and their parents (cgroup v2
    // memory.max, v1 memory.limit_in_bytes), or none. `root` stands for "/": tests give a folder
    // of fake /proc and /sys files.
    static std::optional<qint64> controlGroupLimit(const QString &root = QStringLiteral("/"));
    // What one page holds while it is recognised, per pixel: its decoded image, Tesseract's two
    // 32-bit copies, its grey and binary images, and the ink masks fitted to the words. A dense
    // Letter page adds about 11 bytes a pixel to the peak per worker; the rest is for the workers
    // whose peaks meet.
    static constexpr qint64 bytesPerPagePixel = 16;

private:
    bool fits(qint64 amount) const { return m_inFlight == 0 || m_inFlight + amount <= m_capacity; }
    void release(qint64 amount);

    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_inFlight = 0;
};

} // namespace quendral
