#pragma once
// The phases of a watched session, written by the program as it enters each, so that a control
// window running beside it can name its own longest gap in every phase: both read the same
// monotonic clock.

#include "../ui_heartbeat.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdio>

namespace quendral::bench {

// One line a phase, "<start ns> <name>", and "<ns> end" last; nothing when no file is named.
class PhaseLog {
public:
    explicit PhaseLog(const QString &path) : m_file(path)
    {
        if (!path.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::fprintf(stderr, "the phase file %s cannot be written\n", qPrintable(path));
    }
    ~PhaseLog() { begin("end"); }
    PhaseLog(const PhaseLog &) = delete;
    PhaseLog &operator=(const PhaseLog &) = delete;
    void begin(const char *name)
    {
        if (!m_file.isOpen())
            return;
        m_file.write(QByteArray::number(monotonicNs()) + ' ' + name + '\n');
        m_file.flush();
    }

private:
    QFile m_file;
};

struct Phase {
    qint64 start = 0;
    qint64 end = 0;
    QByteArray name;
};

inline QList<Phase> readPhases(const QString &path)
{
    QFile file(path);
    QList<Phase> phases;
    if (!file.open(QIODevice::ReadOnly))
        return phases;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const qint64 at = line.left(space).toLongLong();
        if (!phases.isEmpty())
            phases.last().end = at;
        const QByteArray name = line.mid(space + 1);
        if (name != "end")
            phases.append({at, 0, name});
    }
    if (!phases.isEmpty() && phases.last().end == 0)
        phases.removeLast();
    return phases;
}

// The longest gap that overlaps the phase: a freeze that began before it still held the
// window in it.
inline double longestGapInMs(const Heartbeat &heartbeat, const Phase &phase)
{
    qint64 longest = 0;
    for (const auto &[at, gap] : heartbeat.ticks()) {
        if (at > phase.start && at - gap < phase.end)
            longest = std::max(longest, gap);
    }
    return double(longest) / 1e6;
}

// The control: a bare window with the same timer, until `until` exists; then its longest gap
// over the whole run and in each phase the program wrote to `phases`.
inline int runControlWindow(const QString &until, const QString &phases)
{
    QWidget window;
    window.resize(1280, 760);
    window.show();
    waitUntil([] { return false; }, 300);
    Heartbeat heartbeat(10, true);
    heartbeat.keepTicks();
    waitUntil([&until] { return QFile::exists(until); }, 24 * 3600 * 1000);
    std::printf("control window: longest UI gap %.0f ms, %d gap(s) over 500 ms, %d over 50 ms\n", heartbeat.longestMs(),
                heartbeat.freezes(), heartbeat.stalls());
    for (const Phase &phase : readPhases(phases))
        std::printf("control, %s: longest UI gap %.0f ms\n", phase.name.constData(), longestGapInMs(heartbeat, phase));
    return 0;
}

} // namespace quendral::bench
