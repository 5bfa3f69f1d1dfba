/*
 * Hands a decoded image from whoever offers it to whoever claimed its path, using a mutex-guarded
 * table that counts claims per path. A Claim adds to the count when built and gives it back in
 * take or its destructor, so it must exist before the offer.
 */
#include "decoded_page_images.h"

namespace quendral {

DecodedPageImages &DecodedPageImages::instance()
{
    static DecodedPageImages images;
    return images;
}

DecodedPageImages::Claim::Claim(QString path, DecodedPageImages &images) : m_images(images), m_path(std::move(path))
{
    m_images.claim(m_path);
}

DecodedPageImages::Claim::~Claim()
{
    take();
}

QImage DecodedPageImages::Claim::take()
{
    // Makes the count drop once per claim, even when the destructor follows an explicit take.
    if (!m_open)
        return {};
    m_open = false;
    return m_images.release(m_path);
}

void DecodedPageImages::claim(const QString &path)
{
    std::lock_guard lock(m_mutex);
    ++m_entries[path].claims;
}

QImage DecodedPageImages::release(const QString &path)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return {};
    // Two claims of one path (a scan and a review at once) share the image: both read it.
    const QImage image = it->image;
    // With two claims the first release leaves 1 and keeps the image; the second reaches 0 and
    // erases the entry.
    if (--it->claims <= 0)
        m_entries.erase(it);
    return image;
}

void DecodedPageImages::offer(const QString &path, const QImage &image)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(path);
    if (it != m_entries.end())
        it->image = image;
}

qsizetype DecodedPageImages::keptCount() const
{
    std::lock_guard lock(m_mutex);
    qsizetype kept = 0;
    for (const Entry &entry : m_entries)
        kept += entry.image.isNull() ? 0 : 1;
    return kept;
}

} // namespace quendral
