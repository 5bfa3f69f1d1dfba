/*
 * Keeps one entry per image path and fills it from a decode on a worker pool. request() starts the
 * decode, and finished() stores its result back on this object's thread. The held set decides
 * whether a finished image is kept, and the generation number decides whether the result still
 * counts at all.
 */
#include "workspace/canvas/page_display_images.h"

#include "services/page_image_reader.h"
#include "services/worker_pool.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quendral {

namespace {

struct Decoded {
    QImage image;
    QSize size;
    QString error;
};

int screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double logicalWidth = screen ? screen->geometry().width() : 1280;
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    // Keeps the width between 1 and 4096: 1920 at ratio 1.5 gives 2880, while 3840 at ratio 2
    // gives 7680 and is cut to 4096.
    return std::clamp(int(logicalWidth * ratio), 1, 4096);
}

} // namespace

PageDisplayImages::PageDisplayImages(int displayWidth, QObject *parent)
    : QObject(parent), m_displayWidth(displayWidth > 0 ? displayWidth : screenWidth())
{
}

PageDisplayImages::~PageDisplayImages() = default;

QImage PageDisplayImages::image(const QString &path) const
{
    const auto found = m_entries.constFind(path);
    return found == m_entries.cend() ? QImage() : found->image;
}

QSize PageDisplayImages::fullSize(const QString &path) const
{
    const auto found = m_entries.constFind(path);
    return found == m_entries.cend() ? QSize() : found->size;
}

QString PageDisplayImages::error(const QString &path) const
{
    const auto found = m_entries.constFind(path);
    return found == m_entries.cend() ? QString() : found->error;
}

void PageDisplayImages::request(const QString &path)
{
    if (path.isEmpty())
        return;
    // Marked as held before the early return, so a page let go during its decode and asked for
    // again keeps its image.
    m_held.insert(path);
    Entry &entry = m_entries[path];
    // A failure is remembered too: the path is not tried again until clear() drops its entry.
    if (entry.loading || !entry.image.isNull() || !entry.error.isEmpty())
        return;
    // Set before the signal, so a slot that requests the same path again does not start a second
    // decode.
    entry.loading = true;
    Q_EMIT decodeStarted(path);
    auto *watcher = new QFutureWatcher<Decoded>(this);
    const quint64 generation = m_generation;
    // Connected before setFuture(), so that a quick decode cannot finish unnoticed. The generation
    // is captured now, to be compared when the result arrives.
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, path, generation] {
        Decoded done = watcher->result();
        watcher->deleteLater();
        finished(path, generation, std::move(done.image), done.size, std::move(done.error));
    });
    const int width = m_displayWidth;
    // The worker gets copies of the path and width and never touches this object or its entries.
    watcher->setFuture(QtConcurrent::run(&displayPool(), [path, width] {
        Decoded out;
        PageImageRead read = readPageImageScaled(path, width, &out.size);
        out.image = std::move(read.image);
        out.error = std::move(read.error);
        return out;
    }));
}

void PageDisplayImages::finished(const QString &path, quint64 generation, QImage image, QSize size, QString error)
{
    // The decode began before a clear(); storing it would bring back an entry that was dropped.
    if (generation != m_generation)
        return;
    Entry &entry = m_entries[path];
    entry.loading = false;
    if (image.isNull()) {
        entry.error = error.isEmpty() ? QStringLiteral("The image could not be read.") : error;
    } else {
        // Stored even if the image is dropped below, since layout still needs the size.
        entry.size = size;
        // Let go at once when its page went out of reach while it decoded.
        if (m_held.contains(path))
            entry.image = std::move(image);
    }
    // Also sent after a failure or a dropped image, so a listener has to check image() and
    // error().
    Q_EMIT decoded(path);
}

void PageDisplayImages::retain(const QStringList &paths)
{
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    QStringList gone;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->image.isNull() && !wanted.contains(it.key())) {
            // Just the image goes; the entry stays with its size.
            it->image = QImage();
            gone.append(it.key());
        }
    }
    m_held = wanted;
    for (const QString &path : paths)
        request(path);
    // Signalled after the loop over m_entries, because a slot may call back in and change the
    // hash.
    for (const QString &path : std::as_const(gone))
        Q_EMIT released(path);
}

void PageDisplayImages::clear()
{
    // Makes finished() ignore decodes still running.
    ++m_generation;
    const QStringList paths = m_entries.keys();
    m_entries.clear();
    m_held.clear();
    for (const QString &path : paths)
        Q_EMIT released(path);
}

} // namespace quendral
