#include "tesseract_ocr_channel.h"

#include "channel/channel_names.h"
#include "channel/decoded_page_images.h"
#include "host/ocr_reply_builder.h"
#include "tesseract_ocr_engine.h"
#include "window_activity.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QLoggingCategory>

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHostOcr, "quendral.host.ocr")

namespace quendral {

namespace {

QString failureText(const char *what)
{
    const QString text = QString::fromUtf8(what);
    return text.isEmpty() ? QStringLiteral("Unknown OCR failure.") : text;
}

// Once for each worker thread, when the workers are to run below the window's thread by their
// nice value (as the program did before they yielded to the window alone; setpriority on a
// thread id sets that thread's nice value alone, on Linux).
void lowerThisThread()
{
    thread_local bool lowered = false;
    if (lowered || TesseractOcrChannel::workerPriority.load() != TesseractOcrChannel::WorkerPriority::lowered)
        return;
    lowered = true;
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && now < 19 && setpriority(PRIO_PROCESS, gettid(), std::min(19, now + TesseractOcrChannel::workerNiceness)) != 0)
        qCDebug(lcHostOcr) << "Tesseract OCR: could not lower a worker's priority";
}

// A page's parts, taken one after another by whichever engine is free.
struct SharedParts {
    std::function<void(TesseractOcrEngine &, int)> part;
    int count = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;
    std::exception_ptr failure;

    void takeParts(TesseractOcrEngine &engine)
    {
        for (int i = next++; i < count; i = next++) {
            std::exception_ptr failed;
            try {
                part(engine, i);
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (failed && !failure)
                failure = failed;
            if (++done == count)
                allDone.notify_all();
        }
    }
};

} // namespace

std::atomic<bool> TesseractOcrChannel::readInParts{true};
std::atomic<TesseractOcrChannel::WorkerPriority> TesseractOcrChannel::workerPriority{
    TesseractOcrChannel::WorkerPriority::yieldToWindow};
std::atomic<bool> TesseractOcrChannel::warmAllEngines{false};

TesseractOcrChannel::TesseractOcrChannel(int workerCount, qint64 pixelBytes)
    : m_languages(TesseractOcrEngine::profileLanguages()), m_pixels(pixelBytes),
      m_window(WindowActivity::watchApplication())
{
    m_pool.setMaxThreadCount(std::max(1, workerCount));
    // Workers stay, and with them their initialised engines.
    m_pool.setExpiryTimeout(-1);
}

TesseractOcrChannel::~TesseractOcrChannel()
{
    m_pool.clear();
    m_pool.waitForDone();
    std::unique_lock lock(m_enginesMutex);
    m_engineLoaded.wait(lock, [this] { return m_enginesLoading == 0; });
}

QString TesseractOcrChannel::unavailableMessage()
{
    return QStringLiteral("No OCR language pack is available on this system. Install a Tesseract language package "
                          "(for example tesseract-ocr-eng).");
}

void TesseractOcrChannel::HandleOcrMethodCall(const MethodCall &call, const MethodResult &result)
{
    if (call.method != QStringLiteral("extractText")) {
        result.notImplemented();
        return;
    }
    const QVariant path = call.arguments.typeId() == QMetaType::QVariantMap
                              ? call.arguments.toMap().value(QStringLiteral("imagePath"))
                              : QVariant();
    if (path.typeId() != QMetaType::QString) {
        result.error(QStringLiteral("INVALID_ARGS"), QStringLiteral("imagePath required"));
        return;
    }
    // As the program did before engines were made only for a page or a band: the first page
    // brings up an engine for every worker, for measuring what that cost.
    if (warmAllEngines.load() && readInParts.load() && !m_enginesWarmed.exchange(true)) {
        for (int worker = 1; worker < m_pool.maxThreadCount(); ++worker) {
            m_pool.start(
                [this] {
                    lowerThisThread();
                    if (std::unique_ptr<TesseractOcrEngine> engine = makeEngine())
                        giveBack(std::move(engine));
                },
                2);
        }
    }
    ++m_pagesInFlight;
    m_pool.start([this, imagePath = path.toString(), result] {
        struct Done {
            std::atomic<int> &pages;
            ~Done() { --pages; }
        } done{m_pagesInFlight};
        lowerThisThread();
        RunOcrJob(imagePath, result);
    });
}

int TesseractOcrChannel::parts()
{
    // The workers shared out among the pages in flight, rounded: three pages on eight workers
    // take three parts each, the last page to be read the eight.
    if (!readInParts.load())
        return 1;
    const int pages = std::max(1, m_pagesInFlight.load());
    return std::max(1, (m_pool.maxThreadCount() + pages / 2) / pages);
}

void TesseractOcrChannel::run(TesseractOcrEngine &caller, int count,
                              const std::function<void(TesseractOcrEngine &, int)> &part)
{
    ++m_pagesReadInParts;
    qCDebug(lcHostOcr).noquote() << QStringLiteral("Tesseract OCR: a page read in %1 parts.").arg(count);
    auto shared = std::make_shared<SharedParts>();
    shared->part = part;
    shared->count = count;
    // Helpers go before pages still queued: they finish a page that is being read. One that starts
    // when every part is taken leaves at once, and so does one that finds no engine: the caller
    // reads what is left.
    for (int helper = 1; helper < count; ++helper) {
        m_pool.start(
            [this, shared] {
                if (shared->next.load() >= shared->count)
                    return;
                lowerThisThread();
                std::unique_ptr<TesseractOcrEngine> engine = takeEngine();
                if (!engine)
                    return;
                shared->takeParts(*engine);
                giveBack(std::move(engine));
            },
            1);
    }
    shared->takeParts(caller);
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&shared] { return shared->done == shared->count; });
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

void TesseractOcrChannel::RunOcrJob(const QString &imagePath, const MethodResult &result)
{
    try {
        QElapsedTimer timer;
        timer.start();
        // The page's share, told by its header before a pixel is decoded, and held until the
        // page's pixels are let go.
        const QSize size = QImageReader(imagePath).size();
        const PixelBudget::Lease pixels =
            m_pixels.acquire(size.isValid() ? qint64(size.width()) * size.height() * PixelBudget::bytesPerPagePixel : 0);
        // With no engine idle, one is loaded while the page decodes; one that is not taken,
        // when the page cannot be read, waits for the next.
        struct Loading {
            TesseractOcrChannel &channel;
            std::future<std::unique_ptr<TesseractOcrEngine>> engine;
            ~Loading()
            {
                if (engine.valid())
                    if (std::unique_ptr<TesseractOcrEngine> loaded = engine.get())
                        channel.giveBack(std::move(loaded));
            }
        } loading{*this, {}};
        std::unique_ptr<TesseractOcrEngine> engine = idleEngine();
        if (!engine) {
            try {
                loading.engine = std::async(std::launch::async, [this] {
                    lowerThisThread();
                    return makeEngine();
                });
            } catch (const std::system_error &) {
                // No thread to spare: the engine is loaded after the decode.
            }
        }
        const QImage image = TesseractOcrEngine::readImage(imagePath);
        // The caller's stamp pass reads the same pixels instead of decoding the file again.
        DecodedPageImages::instance().offer(imagePath, image);
        if (!engine)
            engine = loading.engine.valid() ? loading.engine.get() : makeEngine();
        if (!engine) {
            qCWarning(lcHostOcr).noquote() << "Tesseract OCR: no language data could be loaded";
            result.error(QStringLiteral("OCR_ENGINE_UNAVAILABLE"), unavailableMessage());
            return;
        }
        TesseractOcrEngine::Reading reading;
        try {
            reading = engine->read(image, this);
        } catch (...) {
            giveBack(std::move(engine));
            throw;
        }
        giveBack(std::move(engine));
        const QList<RecognisedLine> &lines = reading.lines;
        QVariantMap reply = buildOcrReply(lines);
        // How the page lay in its image; the boxes are in the image's pixels whichever way.
        reply.insert(QStringLiteral("orientation"), reading.orientation);
        reply.insert(QStringLiteral("orientationKnown"), reading.orientationKnown);
        qCDebug(lcHostOcr).noquote() << QStringLiteral("Tesseract OCR: %1 lines, %2 words, %3x%4 px, turned %6 (%7%8) in %5 ms.")
                                            .arg(lines.size())
                                            .arg(reply.value(QStringLiteral("words")).toList().size())
                                            .arg(image.width())
                                            .arg(image.height())
                                            .arg(timer.elapsed())
                                            .arg(reading.orientation)
                                            .arg(reading.orientationKnown ? QStringLiteral("known") : QStringLiteral("unknown"))
                                            .arg(reading.orientationGuessed ? QStringLiteral(", guessed") : QString());
        result.success(reply);
    } catch (const std::exception &e) {
        result.error(QStringLiteral("OCR_ERROR"), failureText(e.what()));
    } catch (...) {
        result.error(QStringLiteral("OCR_ERROR"), QStringLiteral("Unknown OCR failure."));
    }
}

void TesseractOcrChannel::prepare(int helpers)
{
    // As many as the page's helpers will find missing, each on a thread of its own: the workers
    // may all be busy, and a helper waits for one of these rather than load another.
    int wanted = 0;
    {
        std::lock_guard lock(m_enginesMutex);
        wanted = std::min(helpers, m_pool.maxThreadCount() - 1) - int(m_idleEngines.size()) - m_enginesLoading;
        if (wanted <= 0)
            return;
        m_enginesLoading += wanted;
    }
    for (int i = 0; i < wanted; ++i) {
        const auto load = [this] {
            lowerThisThread();
            std::unique_ptr<TesseractOcrEngine> engine;
            try {
                engine = makeEngine();
            } catch (...) {
                // A helper that finds none loads its own, and tells what failed.
            }
            std::lock_guard lock(m_enginesMutex);
            --m_enginesLoading;
            if (engine)
                m_idleEngines.push_back(std::move(engine));
            m_engineLoaded.notify_all();
        };
        try {
            std::thread(load).detach();
        } catch (const std::system_error &) {
            std::lock_guard lock(m_enginesMutex);
            --m_enginesLoading;
            m_engineLoaded.notify_all();
        }
    }
}

std::unique_ptr<TesseractOcrEngine> TesseractOcrChannel::takeEngine()
{
    // At most one engine per worker exists: each worker holds the one it took until its job ends.
    {
        std::unique_lock lock(m_enginesMutex);
        m_engineLoaded.wait(lock, [this] { return !m_idleEngines.empty() || m_enginesLoading == 0; });
        if (std::unique_ptr<TesseractOcrEngine> engine = popIdleEngine())
            return engine;
    }
    return makeEngine();
}

std::unique_ptr<TesseractOcrEngine> TesseractOcrChannel::idleEngine()
{
    std::lock_guard lock(m_enginesMutex);
    return popIdleEngine();
}

std::unique_ptr<TesseractOcrEngine> TesseractOcrChannel::popIdleEngine()
{
    if (m_idleEngines.empty())
        return nullptr;
    auto engine = std::move(m_idleEngines.back());
    m_idleEngines.pop_back();
    return engine;
}

std::unique_ptr<TesseractOcrEngine> TesseractOcrChannel::makeEngine()
{
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<TesseractOcrEngine>();
    if (!engine->init(m_languages))
        return nullptr;
    ++m_enginesMade;
    if (m_window && workerPriority.load() == WorkerPriority::yieldToWindow)
        engine->setBetweenWords([window = m_window] { window->yieldWhileBusy(); });
    qCDebug(lcHostOcr).noquote() << QStringLiteral("Tesseract OCR: engine ready in %1 ms.").arg(timer.elapsed());
    return engine;
}

void TesseractOcrChannel::giveBack(std::unique_ptr<TesseractOcrEngine> engine)
{
    std::lock_guard lock(m_enginesMutex);
    m_idleEngines.push_back(std::move(engine));
    m_engineLoaded.notify_all();
}

void RegisterOcrChannel(const std::shared_ptr<BinaryMessenger> &messenger)
{
    const PixelBudget::Choice pixels = PixelBudget::chooseForThisMachine();
    const int workers = QThread::idealThreadCount();
    qCInfo(lcHostOcr).noquote() << QStringLiteral("Tesseract OCR: %1 workers; pages in flight hold up to %2 MB of pixels (%3).")
                                       .arg(workers)
                                       .arg(pixels.bytes / (1024 * 1024))
                                       .arg(pixels.source);
    auto ocr = std::make_shared<TesseractOcrChannel>(workers, pixels.bytes);
    MethodChannel(visionOcrChannelName(), messenger)
        .setMethodCallHandler([ocr](const MethodCall &call, MethodResult result) {
            ocr->HandleOcrMethodCall(call, result);
        });
}

} // namespace quendral
