#include "tst_page_display.h"

#include "real_work_wait.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/document_picker_screen.h"
#include "workspace/page_pager.h"
#include "workspace_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace quendral;
using namespace wstest;

namespace {

// A screen on the real PDF service and the fake OCR, shown.
struct ShownScreen {
    Rig rig;
    std::unique_ptr<DocumentPickerScreen> screen;
    ShownScreen()
    {
        WorkspacePorts ports;
        ports.fileDialogs = &rig.ports;
        ports.prompter = &rig.ports;
        screen = std::make_unique<DocumentPickerScreen>(rig.screenServices(), *rig.library, ports);
        screen->resize(900, 700);
        screen->show();
    }
    WorkspaceController &c() { return screen->controller(); }
};

// Beside the UI thread while it runs: the longest gap between two firings of a 10 ms timer,
// and the longest a short job waited on the global pool, where Qt's raster engine puts the
// pieces of a large fill and waits for them.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_since.start();
        m_timer.start();
    }
    ~Heartbeat() { QThreadPool::globalInstance()->waitForDone(); }
    qint64 longestGapMs() const { return m_longestGap; }
    qint64 longestPoolWaitMs() const { return m_state->longestWait.load(); }

private:
    struct State {
        std::atomic<qint64> longestWait{0};
        std::atomic_bool probing{false};
    };
    void beat()
    {
        m_longestGap = std::max(m_longestGap, m_since.restart());
        if (m_state->probing.exchange(true))
            return;
        QElapsedTimer queued;
        queued.start();
        QThreadPool::globalInstance()->start([state = m_state, queued] {
            const qint64 waited = queued.elapsed();
            qint64 seen = state->longestWait.load();
            while (waited > seen && !state->longestWait.compare_exchange_weak(seen, waited)) {
            }
            state->probing = false;
        });
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longestGap = 0;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Counts the read-only opens of the files in a folder: every reader of a page image.
class ReadCounter {
public:
    explicit ReadCounter(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        QDir().mkpath(folder);
        m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_NOWRITE);
    }
    ~ReadCounter() { ::close(m_fd); }
    bool ok() const { return m_fd >= 0 && m_watch >= 0; }
    // Reads the events so far into the counts.
    const QHash<QString, int> &counts()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    ++m_counts[QFile::decodeName(event->name)];
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_counts;
    }
    int of(const QString &path) { return counts().value(QFileInfo(path).fileName()); }

private:
    int m_fd;
    int m_watch = -1;
    QHash<QString, int> m_counts;
};

} // namespace

// Pages rendering at 300 dpi while the window paints: the UI thread keeps answering, and a
// short job on the global pool never queues behind the program's work. The bounds are far
// above what the window needs (its goal is under 100 ms, measured by bench_window) and far
// below the seconds a page render or decode takes, which is what the window waited for when
// that work shared the global pool.
void PageDisplayTest::windowAnswersWhilePagesRender()
{
    ShownScreen s;
    const QString pdf = writePdf(s.rig.path(QStringLiteral("twelve.pdf")), 12);
    s.rig.ports.pick = {pdf};
    Heartbeat heartbeat;
    QCoro::Task<> opening = s.c()._pickDocument();
    QTRY_VERIFY_WITH_TIMEOUT(s.c().imagePaths().size() == 12 && !s.c().isProcessing(), test::kRealWorkWait);
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(0) && s.screen->canvasWidget(0)->isImageLoaded(),
                             test::kRealWorkWait);
    QVERIFY2(heartbeat.longestPoolWaitMs() < 750,
             qPrintable(QStringLiteral("a job waited %1 ms on the global pool").arg(heartbeat.longestPoolWaitMs())));
    QVERIFY2(heartbeat.longestGapMs() < 2000,
             qPrintable(QStringLiteral("the UI thread was away %1 ms").arg(heartbeat.longestGapMs())));
}

// Intake of eight pages with the first in view, then every page visited in turn: each page
// image is read once for display, and the pages arriving do not make the others read again.
void PageDisplayTest::eachPageReadForDisplayOnce()
{
    ShownScreen s;
    ReadCounter reads(s.rig.temp.path());
    QVERIFY(reads.ok());
    s.rig.ports.pick = {writePdf(s.rig.path(QStringLiteral("eight.pdf")), 8)};
    test::await(s.c()._pickDocument());
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(0) && s.screen->canvasWidget(0)->isImageLoaded(),
                             test::kRealWorkWait);
    const QStringList pages = s.c().imagePaths();
    QCOMPARE(pages.size(), 8);
    for (int i = 0; i < pages.size(); ++i) {
        s.screen->pager()->jumpToPage(i);
        QTRY_VERIFY_WITH_TIMEOUT(s.screen->canvasWidget(i) && s.screen->canvasWidget(i)->isImageLoaded(),
                                 test::kRealWorkWait);
        QVERIFY(!s.screen->canvasWidget(i)->grab().isNull());
    }
    QTest::qWait(50);
    for (const QString &page : pages)
        QVERIFY2(reads.of(page) == 1, qPrintable(QStringLiteral("%1 read %2 times").arg(page).arg(reads.of(page))));
}

// A page of thin dark rules 7 px apart shown eight times smaller, as a 1600-px copy of a page is
// at Fit in a small window: averaged, every column of the page on screen holds one or two
// rules' worth of grey and the page keeps its share of ink; sampled, some columns come out
// dark and others miss the rules altogether.
void PageDisplayTest::pageTextShrinksSmoothly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.png"));
    QImage page(1600, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int x = 3; x < page.width(); x += 7)
        for (int y = 0; y < page.height(); ++y)
            page.setPixel(x, y, qRgb(0, 0, 0));
    QVERIFY(page.save(path));
    ManualRedactionCanvasState state(std::make_shared<RedactionStore>(), 0);
    ManualRedactionCanvas canvas(&state, path);
    canvas.resize(200, 100);
    QTRY_VERIFY_WITH_TIMEOUT(canvas.isImageLoaded(), test::kRealWorkWait);
    QImage painted(canvas.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    canvas.render(&painted);
    const QRect area = canvas.mapping().imageArea().toAlignedRect().adjusted(2, 2, -2, -2);
    QVERIFY(!area.isEmpty());
    double lightest = 0;
    double darkest = 255;
    double sum = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        double column = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            column += qGray(painted.pixel(x, y));
        column /= area.height();
        lightest = std::max(lightest, column);
        darkest = std::min(darkest, column);
        sum += column;
    }
    const double mean = sum / area.width();
    QVERIFY2(lightest - darkest < 45, qPrintable(QStringLiteral("columns from %1 to %2").arg(darkest).arg(lightest)));
    QVERIFY2(std::abs(mean - 255.0 * 6 / 7) < 10, qPrintable(QStringLiteral("mean %1").arg(mean)));
}
