#pragma once

#include "pdf_page_image.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quendral {

// Makes the pages of a PDF on a bounded pool of threads and hands them out in page order. At
// most `window` pages are being made or waiting to be taken at any time, so memory depends on
// the pages in flight, never on the document's length. Pages are taken in order from one
// thread; a page whose maker threw rethrows that failure when it is taken.
class PagePipeline {
public:
    using Maker = std::function<PdfPageImage()>;

    // threads 0: the core count. window 0: two more than the threads, so a thread that
    // finishes early can start on the next page while finished pages stay few.
    // cancelled may be null.
    PagePipeline(QList<Maker> makers, std::shared_ptr<const std::atomic_bool> cancelled, int threads = 0,
                 int window = 0);
    // Waits for the pages still being made; their results are dropped.
    ~PagePipeline();
    PagePipeline(const PagePipeline &) = delete;
    PagePipeline &operator=(const PagePipeline &) = delete;

    int pageCount() const { return int(m_makers.size()); }

    // Blocks until page index (0-based, the next in order) is made; starts the next page.
    PdfPageImage take(int index);

private:
    struct Made {
        PdfPageImage page;
        std::exception_ptr error;
    };
    void startNext(); // with m_mutex held
    bool cancelled() const;

    QList<Maker> m_makers;
    std::shared_ptr<const std::atomic_bool> m_cancelled;
    int m_window;
    QThreadPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::map<int, Made> m_made;
    int m_nextToStart = 0;
    int m_nextToTake = 0;
};

} // namespace quendral
