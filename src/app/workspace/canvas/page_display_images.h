#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quendral {

// The page images as the screen shows them. Each is decoded once, off the UI thread, straight
// to a copy no wider than the screen, and held only while its page is near the one in view:
// what the window holds does not grow with the document's length. The upright size of each
// page stays known once decoded, so a page let go still lays out and maps its rectangles.
class PageDisplayImages : public QObject {
    Q_OBJECT
public:
    // displayWidth 0: the primary screen's width in device pixels.
    explicit PageDisplayImages(int displayWidth = 0, QObject *parent = nullptr);
    ~PageDisplayImages() override;

    // The decoded copy, or a null image while none is held.
    QImage image(const QString &path) const;
    // The upright size of the whole page image; empty until first decoded.
    QSize fullSize(const QString &path) const;
    // Why the image could not be decoded; empty otherwise.
    QString error(const QString &path) const;

    // Decodes path unless it is held, being decoded or known to fail, and keeps it held.
    void request(const QString &path);
    // Holds exactly these images from now on (decoding those not yet held); the others are
    // let go.
    void retain(const QStringList &paths);
    // Lets everything go, sizes too (another document).
    void clear();

    int displayWidth() const { return m_displayWidth; }

signals:
    // A decode of path was started: every open of a page image for display comes through here.
    void decodeStarted(const QString &path);
    void decoded(const QString &path);
    void released(const QString &path);

private:
    struct Entry {
        QImage image;
        QSize size;
        QString error;
        bool loading = false;
    };
    void finished(const QString &path, quint64 generation, QImage image, QSize size, QString error);

    QHash<QString, Entry> m_entries;
    QSet<QString> m_held;
    int m_displayWidth = 0;
    quint64 m_generation = 0;
};

} // namespace quendral
