#include "pixel_budget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include <unistd.h>

namespace quendral {

namespace {

// A limit file's value; none for "max" (no limit), a missing file or anything else.
std::optional<qint64> readLimit(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 value = file.read(64).trimmed().toLongLong(&ok);
    return ok && value > 0 ? std::optional(value) : std::nullopt;
}

// The tightest limit from `group` up to the root of the hierarchy mounted at `mount`: a parent's
// limit holds for its children. A container that mounts only its own group shows the process's
// group as the root, and its path as in the host is then not found under the mount.
std::optional<qint64> tightestUp(const QString &mount, QString group, const QString &fileName)
{
    const auto folder = [&mount](const QString &path) { return QDir::cleanPath(mount + u'/' + path); };
    if (!QFileInfo(folder(group)).isDir())
        group = QStringLiteral("/");
    std::optional<qint64> tightest;
    for (;;) {
        const std::optional<qint64> limit = readLimit(folder(group) + u'/' + fileName);
        if (limit && (!tightest || *limit < *tightest))
            tightest = limit;
        if (group.size() <= 1)
            return tightest;
        group.truncate(std::max<qsizetype>(1, group.lastIndexOf(u'/')));
    }
}

} // namespace

PixelBudget::PixelBudget(qint64 capacity) : m_capacity(std::max<qint64>(0, capacity)) {}

PixelBudget::Lease::Lease(Lease &&other) noexcept : m_budget(other.m_budget), m_amount(other.m_amount)
{
    other.m_budget = nullptr;
}

PixelBudget::Lease::~Lease()
{
    if (m_budget)
        m_budget->release(m_amount);
}

PixelBudget::Lease PixelBudget::acquire(qint64 amount)
{
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return fits(amount); });
    m_inFlight += amount;
    return Lease(this, amount);
}

std::optional<PixelBudget::Lease> PixelBudget::tryAcquire(qint64 amount)
{
    std::lock_guard lock(m_mutex);
    if (!fits(amount))
        return std::nullopt;
    m_inFlight += amount;
    return Lease(this, amount);
}

qint64 PixelBudget::inFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

void PixelBudget::release(qint64 amount)
{
    {
        std::lock_guard lock(m_mutex);
        m_inFlight -= amount;
    }
    m_freed.notify_all();
}

std::optional<qint64> PixelBudget::controlGroupLimit(const QString &root)
{
    const QDir top(root);
    QFile groups(top.filePath(QStringLiteral("proc/self/cgroup")));
    if (!groups.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<qint64> tightest;
    const auto consider = [&](std::optional<qint64> limit) {
        if (limit && (!tightest || *limit < *tightest))
            tightest = limit;
    };
    // "hierarchy-id:controllers:path": v2's one line is "0::/path"; v1 has a line per hierarchy.
    for (const QByteArray &line : groups.readAll().split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString path = QString::fromUtf8(line.mid(second + 1));
        if (!path.startsWith(u'/'))
            continue;
        if (line.left(first) == "0" && controllers.isEmpty()) {
            // The unified hierarchy, alone at /sys/fs/cgroup or beside v1 ones in "unified".
            const QString mount = top.filePath(QStringLiteral("sys/fs/cgroup"));
            const bool alone = QFileInfo::exists(QDir(mount).filePath(QStringLiteral("cgroup.controllers")));
            consider(tightestUp(alone ? mount : QDir(mount).filePath(QStringLiteral("unified")), path,
                                QStringLiteral("memory.max")));
        } else if (controllers.split(',').contains("memory")) {
            consider(tightestUp(top.filePath(QStringLiteral("sys/fs/cgroup/memory")), path,
                                QStringLiteral("memory.limit_in_bytes")));
        }
    }
    return tightest;
}

PixelBudget::Choice PixelBudget::chooseForThisMachine()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const auto megabytes = [](qint64 bytes) { return QString::number(bytes / (1024 * 1024)); };
    if (pages <= 0 || pageSize <= 0) {
        if (const std::optional<qint64> limit = controlGroupLimit())
            return {*limit / 4, QStringLiteral("a quarter of the control group's limit of %1 MB").arg(megabytes(*limit))};
        return {std::numeric_limits<qint64>::max(), QStringLiteral("no limit: the machine's memory is unknown")};
    }
    const qint64 memory = qint64(pages) * qint64(pageSize);
    if (const std::optional<qint64> limit = controlGroupLimit(); limit && *limit < memory)
        return {*limit / 4, QStringLiteral("a quarter of the control group's limit of %1 MB").arg(megabytes(*limit))};
    return {memory / 4, QStringLiteral("a quarter of the machine's %1 MB").arg(megabytes(memory))};
}

} // namespace quendral
