#pragma once

#include "channel_export.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <mutex>

namespace quendral {

// Page images that the host's OCR handler decoded, passed on to the stamp pass of the same
// page so the file is decoded once per recognition. The handler offers every image it
// decodes; one is kept only while a caller has claimed its path, and the claim takes it.
//
// The one thing besides the channels that host and module share: a memo of pixels, not a
// message. Nothing may depend on it: an image that is not there (another host, a claim made
// too late) only costs the caller a decode of the file it named. It lives in this library
// because both sides must reach the process's one copy, and the base library, the other one
// they share, holds no images.
class DecodedPageImages {
public:
    QUENDRAL_CHANNEL_EXPORT static DecodedPageImages &instance();

    // Held by a caller across its OCR call; the image offered meanwhile waits for take().
    class QUENDRAL_CHANNEL_EXPORT Claim {
    public:
        explicit Claim(QString path, DecodedPageImages &images = instance());
        ~Claim();
        Claim(const Claim &) = delete;
        Claim &operator=(const Claim &) = delete;
        // The image offered for the path since the claim was made, or a null image; once.
        QImage take();

    private:
        DecodedPageImages &m_images;
        QString m_path;
        bool m_open = true;
    };

    // Keeps the image when someone claimed its path, else drops it.
    QUENDRAL_CHANNEL_EXPORT void offer(const QString &path, const QImage &image);
    QUENDRAL_CHANNEL_EXPORT qsizetype keptCount() const;

private:
    void claim(const QString &path);
    QImage release(const QString &path);

    struct Entry {
        int claims = 0;
        QImage image;
    };
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};

} // namespace quendral
