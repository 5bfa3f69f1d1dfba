// The person-name pass without the model on a synthetic 100-page document of about 400 words
// and 20 names per page, pages pending (no canvas), with the real event loop running the
// zero-length yields.
//   build/bench/detection/bench_name_pass
// Counters: each phase's time as the pass logs it, and "longest_stretch_ms", the longest run
// on the UI thread between two yields (from the call to the first yield, and from the last
// yield to the end, included); above 100 ms the screen visibly stalls, and the goal is at
// most 50 ms.
#include "../../tests/detection/ocr_page_builder.h"
#include "../../tests/support/test_pages.h"
#include "detection/copilot_bridge.h"
#include "base/clock.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace quendral;

namespace {

constexpr int kPages = 100;

struct Page {
    OcrPageBuilder ocr;
    QString text;
};

void addLine(Page &page, const QString &text, double y)
{
    page.ocr.line(text, y);
    page.text += (page.text.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

// 40 lines of about 10 words; half of them carry a name in one of the forms a report uses.
Page makePage(QRandomGenerator &rng)
{
    static const QStringList vocabulary = QStringLiteral(
        "the report of events during the period noted below with remarks on the scene and the vehicle "
        "parked near entrance witness stated that a door was open at the time items were recovered")
                                              .split(u' ');
    static const QStringList first = QStringLiteral("Mary John Peter Linda Robert Anna James Susan David Karen").split(u' ');
    static const QStringList last =
        QStringLiteral("Kowalczyk Hartwell Okonkwo Brannigan Szymanski Ferreira Lindqvist Abernathy Castellano Drummond")
            .split(u' ');
    Page page;
    double y = 40;
    for (int l = 0; l < 40; ++l, y += 30) {
        QStringList words;
        for (int w = 0; w < 8; ++w)
            words.append(vocabulary.at(int(rng.bounded(int(vocabulary.size())))));
        const QString name = first.at(int(rng.bounded(int(first.size())))) + u' ' + last.at(int(rng.bounded(int(last.size()))));
        switch (rng.bounded(8)) {
        case 0: words.prepend(QStringLiteral("Subject: ") + name); break;
        case 1: words.insert(3, name); break;
        // Deputies bear three of the surnames only, so the other names are civilians' alone
        // and the pass has names to match, and collisions, on every page.
        case 2:
            words.insert(2, QStringLiteral("Deputy ") + first.at(int(rng.bounded(int(first.size())))) + u' '
                                + last.at(int(rng.bounded(3))));
            break;
        case 3: words.append(last.at(int(rng.bounded(int(last.size()))))); break;
        default: break;
        }
        addLine(page, words.join(u' '), y);
    }
    return page;
}

// Zero-length yields through the event loop, timing the stretches between them.
class StretchDelay final : public Delay {
public:
    QElapsedTimer clock;
    qint64 resumedAt = 0;
    qint64 longest = 0;

    void schedule(std::chrono::milliseconds, QObject *context, std::function<void()> fn) override
    {
        longest = std::max(longest, clock.nsecsElapsed() - resumedAt);
        QTimer::singleShot(0, context, [this, fn = std::move(fn)] {
            resumedAt = clock.nsecsElapsed();
            fn();
        });
    }
    void finish() { longest = std::max(longest, clock.nsecsElapsed() - resumedAt); }
};

// The phase timings the pass logs ("Phase 2: 12ms").
std::map<QString, double> g_phaseMs;
QtMessageHandler g_previous = nullptr;

void collectPhases(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression timing(QStringLiteral("^(Phase \\w+|Collision detection): (\\d+)ms$"));
    const QRegularExpressionMatch m = timing.match(message);
    if (m.hasMatch()) {
        g_phaseMs[m.captured(1)] += m.captured(2).toDouble();
        return;
    }
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, message);
}

void enableDetectionDebug(QLoggingCategory *category)
{
    if (qstrcmp(category->categoryName(), "quendral.detection") == 0)
        category->setEnabled(QtDebugMsg, true);
}

void BM_NamePass(benchmark::State &state)
{
    QRandomGenerator rng(20261215);
    QStringList texts;
    QList<QList<OcrElement>> words;
    QList<QList<OcrElement>> lines;
    qint64 wordCount = 0;
    for (int p = 0; p < kPages; ++p) {
        const Page page = makePage(rng);
        texts.append(page.text);
        words.append(page.ocr.words);
        lines.append(page.ocr.lines);
        wordCount += page.ocr.words.size();
    }
    QLoggingCategory::installFilter(&enableDetectionDebug);
    g_previous = qInstallMessageHandler(&collectPhases);
    g_phaseMs.clear();

    double longestMs = 0;
    double bars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bridge = std::make_unique<CopilotBridge>(nullptr);
        StretchDelay delay;
        bridge->setDelay(&delay);
        bridge->setPages(quendral::test::pagesOf(texts, words, lines));
        state.ResumeTiming();

        delay.clock.start();
        const int placed = QCoro::waitFor(bridge->_executeGemmaNameRedaction({}));
        delay.finish();
        longestMs = std::max(longestMs, double(delay.longest) / 1e6);
        bars = placed;
    }
    qInstallMessageHandler(g_previous);
    for (const auto &[phase, ms] : g_phaseMs)
        state.counters[phase.toStdString() + " ms"] = ms / double(state.iterations());
    state.counters["pages"] = kPages;
    state.counters["words_per_page"] = double(wordCount) / kPages;
    state.counters["bars"] = bars;
    state.counters["longest_stretch_ms"] = longestMs;
}
BENCHMARK(BM_NamePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
