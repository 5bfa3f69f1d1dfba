#include "band_deflate.h"

#include "pdf_write_exception.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace quendral {

namespace {

// About a megabyte of pixels a band: a Letter page at 300 dpi is some 25 bands in colour,
// enough to spread over the cores, and a band costs tens of milliseconds, so taking one
// costs nothing worth counting.
constexpr qsizetype bandBytes = 1 << 20;
constexpr qsizetype deflateWindow = 32768;

QThreadPool &bandHelpers()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        pool.setObjectName(QStringLiteral("quendral-page-bands"));
        return true;
    }();
    (void)sized;
    return pool;
}

// Threads deflating bands now, callers and helpers together: a helper starts only while fewer
// than the cores are busy, so pages made side by side do not crowd out one another.
std::atomic<int> &bandThreadsBusy()
{
    static std::atomic<int> busy{0};
    return busy;
}

class BusyThread {
public:
    BusyThread() { ++bandThreadsBusy(); }
    ~BusyThread() { --bandThreadsBusy(); }
    BusyThread(const BusyThread &) = delete;
    BusyThread &operator=(const BusyThread &) = delete;
};

[[noreturn]] void outOfMemory()
{
    throw PdfWriteException(QStringLiteral("Cannot compress the page image: out of memory"));
}

// A zlib deflate stream, ended on every path.
class Deflater {
public:
    Deflater(DeflateSetting setting, int windowBits)
    {
        if (deflateInit2(&m_stream, setting.level, Z_DEFLATED, windowBits, 8, setting.strategy) != Z_OK)
            outOfMemory();
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void setDictionary(const uchar *data, qsizetype length)
    {
        if (deflateSetDictionary(&m_stream, data, uInt(length)) != Z_OK)
            throw PdfWriteException(QStringLiteral("Cannot compress the page image: the dictionary was refused"));
    }

    // All of data, ended by flush (Z_SYNC_FLUSH or Z_FINISH).
    QByteArray run(const uchar *data, qsizetype length, int flush)
    {
        QByteArray out;
        out.resize(qsizetype(deflateBound(&m_stream, uLong(length))) + 64);
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = uInt(length);
        qsizetype written = 0;
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
            m_stream.avail_out = uInt(out.size() - written);
            const int result = deflate(&m_stream, flush);
            written = out.size() - qsizetype(m_stream.avail_out);
            if (result == Z_STREAM_ERROR)
                throw PdfWriteException(QStringLiteral("Cannot compress the page image: zlib failed"));
            const bool done = flush == Z_FINISH ? result == Z_STREAM_END : m_stream.avail_in == 0 && m_stream.avail_out > 0;
            if (done)
                break;
            out.resize(out.size() + out.size() / 2 + 64);
        }
        out.resize(written);
        out.squeeze();
        return out;
    }

private:
    z_stream m_stream{};
};

struct Band {
    QByteArray data;
    uLong adler = 0;
    qsizetype length = 0;
};

void startHelpers(const std::shared_ptr<class BandWork> &work) noexcept;

// The bands of one image, taken in turn by whichever thread asks next. After each band more
// helpers are asked for, so cores that have come free since the page began (its neighbours
// done, the writer waiting for this page) take its remaining bands.
class BandWork : public std::enable_shared_from_this<BandWork> {
public:
    BandWork(const PngRowFilter &rows, int height, DeflateSetting setting)
        : m_rows(rows), m_height(height), m_setting(setting),
          m_bandRows(int(std::clamp<qsizetype>(bandBytes / rows.filteredRowBytes(), 1, height))),
          m_bands((height + m_bandRows - 1) / m_bandRows)
    {
        m_done.resize(std::size_t(m_bands));
    }

    int bandCount() const { return m_bands; }
    bool unclaimed() const { return m_next.load() < m_bands; }

    void work()
    {
        for (int index = m_next++; index < m_bands; index = m_next++) {
            Band band;
            std::exception_ptr error;
            try {
                band = deflateBand(index);
            } catch (const std::bad_alloc &) {
                error = std::make_exception_ptr(
                    PdfWriteException(QStringLiteral("Cannot compress the page image: out of memory")));
            } catch (...) {
                error = std::current_exception();
            }
            std::unique_lock lock(m_mutex);
            m_done[std::size_t(index)] = std::move(band);
            if (error && !m_error)
                m_error = error;
            if (++m_finished == m_bands)
                m_allDone.notify_all();
            lock.unlock();
            startHelpers(shared_from_this());
        }
    }

    std::vector<Band> takeAll()
    {
        std::unique_lock lock(m_mutex);
        m_allDone.wait(lock, [this] { return m_finished == m_bands; });
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(m_done);
    }

private:
    // Rows first to end filtered, in a buffer of the calling thread's that the next band
    // reuses: a fresh megabyte a band would be mapped and faulted in anew each time.
    const uchar *filtered(int first, int end, std::vector<uchar> &buffer) const
    {
        buffer.resize(std::size_t(end - first) * std::size_t(m_rows.filteredRowBytes()));
        for (int y = first; y < end; ++y)
            m_rows.filter(y, buffer.data() + qsizetype(y - first) * m_rows.filteredRowBytes());
        return buffer.data();
    }

    Band deflateBand(int index) const
    {
        const int first = index * m_bandRows;
        const int end = std::min(m_height, first + m_bandRows);
        Deflater deflater(m_setting, -MAX_WBITS);
        thread_local std::vector<uchar> buffer;
        if (first > 0) {
            // What the stream has just read: the filtered rows before this band.
            const int rowsBefore = int((deflateWindow + m_rows.filteredRowBytes() - 1) / m_rows.filteredRowBytes());
            const int from = std::max(0, first - rowsBefore);
            const uchar *before = filtered(from, first, buffer);
            const qsizetype length = qsizetype(first - from) * m_rows.filteredRowBytes();
            const qsizetype take = std::min(length, deflateWindow);
            deflater.setDictionary(before + length - take, take);
        }
        Band band;
        const uchar *bytes = filtered(first, end, buffer);
        band.length = qsizetype(end - first) * m_rows.filteredRowBytes();
        band.adler = adler32_z(adler32_z(0, nullptr, 0), bytes, std::size_t(band.length));
        band.data = deflater.run(bytes, band.length, end == m_height ? Z_FINISH : Z_SYNC_FLUSH);
        return band;
    }

    const PngRowFilter &m_rows;
    const int m_height;
    const DeflateSetting m_setting;
    const int m_bandRows;
    const int m_bands;
    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    std::vector<Band> m_done;
    int m_finished = 0;
    std::exception_ptr m_error;
};

// Helpers only speed a page up: where none can be had, the caller deflates every band itself.
void startHelpers(const std::shared_ptr<BandWork> &work) noexcept
{
    const int cores = std::max(1, QThread::idealThreadCount());
    while (work->unclaimed()) {
        // Counted before it starts, so the next check sees it.
        if (++bandThreadsBusy() > cores) {
            --bandThreadsBusy();
            return;
        }
        bool started = false;
        try {
            started = bandHelpers().tryStart([work] {
                work->work();
                --bandThreadsBusy();
            });
        } catch (...) {
        }
        if (!started) {
            --bandThreadsBusy();
            return;
        }
    }
}

// The two bytes before a zlib stream's data: 32 KB window, deflate, the level's class.
QByteArray zlibHeader(int level)
{
    const char flags = level >= 7 ? char(0xDA) : level >= 2 ? char(0x9C) : char(0x01);
    return QByteArray("\x78", 1) + flags;
}

} // namespace

QByteArrayList deflateRows(const PngRowFilter &rows, int height, DeflateSetting setting)
{
    Q_ASSERT(height > 0);
    const BusyThread busy;
    const auto work = std::make_shared<BandWork>(rows, height, setting);
    startHelpers(work);
    work->work();
    std::vector<Band> bands = work->takeAll();

    QByteArrayList stream;
    stream.reserve(qsizetype(bands.size()) + 2);
    stream.append(zlibHeader(setting.level));
    uLong adler = adler32_z(0, nullptr, 0);
    for (Band &band : bands) {
        adler = adler32_combine(adler, band.adler, z_off_t(band.length));
        stream.append(std::move(band.data));
    }
    const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
    stream.append(QByteArray(trailer, 4));
    return stream;
}

qint64 deflatedSize(const QByteArray &data, DeflateSetting setting)
{
    try {
        Deflater deflater(setting, MAX_WBITS);
        return deflater.run(reinterpret_cast<const uchar *>(data.constData()), data.size(), Z_FINISH).size();
    } catch (const std::bad_alloc &) {
        outOfMemory();
    }
}

} // namespace quendral
