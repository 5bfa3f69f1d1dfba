#pragma once

#include "channel/method_channel.h"
#include "pixel_budget.h"
#include "tesseract_ocr_engine.h"

#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace quendral {

class WindowActivity;

// The host's side of the vision OCR channel, served by Tesseract. Calls are recognised on a
// bounded pool of workers (one per core, kept alive) that each take an engine, initialised
// once, while they read; further calls queue. On a machine with little memory fewer pages are recognised at once
// than there are workers: the pixels in flight stay within a share of the memory. Each call is
// answered exactly once, from its worker; an answer whose caller is gone is dropped by the
// messenger. While fewer pages are in flight than there are workers, a page is read in parts on
// the idle ones (see TesseractOcrEngine::PartRunner). Engines are made when a page or a part
// finds none idle, and kept. The workers run at the program's priority and step aside while the
// window has input or paint to handle (WindowActivity): recognition takes the cores the window
// leaves, and its fair share against other programs.
//
// Beside the reply of buildOcrReply, "orientation" (integer degrees, 0, 90, 180 or 270: how far
// clockwise the page's text lies turned in its image; the boxes are in the image's own pixels
// all the same) and "orientationKnown" (false when no turn of the page read well, as on a page
// with no text: what it holds may be turned text that was not read).
class TesseractOcrChannel : private TesseractOcrEngine::PartRunner {
public:
    // `pixelBytes`: what the pages in flight may hold at once (see PixelBudget).
    explicit TesseractOcrChannel(int workerCount = QThread::idealThreadCount(),
                                 qint64 pixelBytes = PixelBudget::forThisMachine());
    // Drops the calls still queued and waits for the running ones.
    ~TesseractOcrChannel() override;
    TesseractOcrChannel(const TesseractOcrChannel &) = delete;
    TesseractOcrChannel &operator=(const TesseractOcrChannel &) = delete;

    static QString unavailableMessage();

    // On the UI thread: answers invalid calls at once and queues valid ones.
    void HandleOcrMethodCall(const MethodCall &call, const MethodResult &result);
    // On a worker: recognises the image and answers the call.
    void RunOcrJob(const QString &imagePath, const MethodResult &result);

    // Pages read in parts so far, and engines brought up, for measuring.
    int pagesReadInParts() const { return m_pagesReadInParts.load(); }
    int enginesMade() const { return m_enginesMade.load(); }
    // For measuring the program against how it ran before: pages read whole (on by default),
    // an engine for every worker brought up with the first page (off by default), and how the
    // workers make way for the window.
    static std::atomic<bool> readInParts;
    static std::atomic<bool> warmAllEngines;
    enum class WorkerPriority {
        yieldToWindow, // the program's own priority, waiting while the window has input or paint
        lowered,       // below every other thread of their scheduling group by workerNiceness
        equal,         // the program's own priority throughout
    };
    static std::atomic<WorkerPriority> workerPriority;

    // How much less than the program's other threads lowered workers ask of the scheduler: the
    // nice value they add.
    static constexpr int workerNiceness = 5;

private:
    int parts() override;
    void run(TesseractOcrEngine &caller, int count,
             const std::function<void(TesseractOcrEngine &, int)> &part) override;
    void prepare(int helpers) override;
    // An idle engine, else a new one.
    std::unique_ptr<TesseractOcrEngine> takeEngine();
    // An idle engine, or none.
    std::unique_ptr<TesseractOcrEngine> idleEngine();
    // The same, with m_enginesMutex held by the caller.
    std::unique_ptr<TesseractOcrEngine> popIdleEngine();
    std::unique_ptr<TesseractOcrEngine> makeEngine();
    void giveBack(std::unique_ptr<TesseractOcrEngine> engine);

    const QStringList m_languages;
    std::mutex m_enginesMutex;
    std::vector<std::unique_ptr<TesseractOcrEngine>> m_idleEngines;
    int m_enginesLoading = 0; // loaded ahead for a page's parts, not yet idle
    std::condition_variable m_engineLoaded;
    PixelBudget m_pixels;
    std::atomic<int> m_pagesInFlight{0}; // queued or being read
    std::atomic<int> m_pagesReadInParts{0};
    std::atomic<int> m_enginesMade{0};
    std::atomic<bool> m_enginesWarmed{false};
    WindowActivity *m_window; // none without an application on the constructing thread
    // Last, so that it is destroyed first: no job outlives the engines.
    QThreadPool m_pool;
};

// Installs the Tesseract handler on the vision OCR channel; the messenger keeps it (and its
// workers) for its own life.
void RegisterOcrChannel(const std::shared_ptr<BinaryMessenger> &messenger);

} // namespace quendral
