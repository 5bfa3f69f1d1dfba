#pragma once

#include "services/ocr/ocr_result.h"
#include "services/ocr/page_reading.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace quendral {

// One page's recognition, as the scan records it: what OCR read, or why it could not.
struct RecognisedPage {
    std::optional<OcrResult> ocr;
    std::optional<QString> error;
    std::optional<PageReading> reading; // how much of the page's ink the words account for
};

// When the intake's pages render and are recognised. Renders and recognitions share one
// budget of pages in flight; a render may always start when none runs, so the intake never
// stalls behind recognitions, and pages are recognised ahead (in page order) only once no
// render of the intake still waits to start. It also keeps the recognitions started ahead of
// the scan or by it until the scan takes them, and counts the scan's progress.
// Pages are counted from 0. Everything runs on the UI thread.
class IntakeScheduler {
public:
    // A recognition running or done; `finished` turns true when it is done.
    struct Job {
        QCoro::Task<RecognisedPage> task;
        std::shared_ptr<bool> finished;
    };

    explicit IntakeScheduler(int parallelism) : m_parallelism(parallelism) {}

    // Pages in flight at once.
    void setParallelism(int pages) { m_parallelism = pages; }

    // Forgets the document: running recognitions go on detached, and every count is zero.
    void reset();

    // --- Renders of a PDF's pages ---
    void rendersQueued(int count) { m_rendersWaiting = count; }
    bool mayStartRender() const { return m_rendersRunning == 0 || inFlight() < m_parallelism; }
    void renderStarted();
    void renderFinished() { --m_rendersRunning; }

    // --- Recognitions ---
    // The next page to recognise ahead of the `arrived` pages there are, or none while a
    // render waits to start or the budget is spent. Each page is offered once, in order.
    std::optional<int> nextRecognition(int arrived);
    void recognitionStarted(Job job, int page);
    void recognitionFinished() { --m_recognitionsRunning; }
    bool hasJob(int page) const { return m_jobs.count(page) > 0; }

    // --- The scan ---
    // The scan takes every page again from the first; those recognised ahead are taken as
    // they are.
    void scanStarted();
    // The scan's recognition of `page`, which was started; the page is no longer offered ahead.
    QCoro::Task<RecognisedPage> takeJob(int page);
    void pageTaken() { ++m_pagesTaken; }
    // The pages taken, then those finished out of order ahead of them: the count moves as
    // pages finish, not only when the slowest of the pages in flight does.
    int pagesDone() const;

private:
    int inFlight() const { return m_rendersRunning + m_recognitionsRunning; }

    std::map<int, Job> m_jobs; // not yet taken, by page
    int m_parallelism;
    int m_nextRecognition = 0;
    int m_recognitionsRunning = 0;
    int m_rendersRunning = 0;
    int m_rendersWaiting = 0;
    int m_pagesTaken = 0; // by the running scan
};

} // namespace quendral
