#pragma once

#include "await.h"
#include "detection/copilot_bridge.h"
#include "matching_fixture.h"
#include "name_test_support.h"
#include "services/ai/model_runtime.h"
#include "base/latch.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QCoreApplication>
#include <QTest>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace name_test {

using namespace quendral;

// What the model does on one call.
struct ModelStep {
    enum Kind {
        names,    // answers the names
        timeout,  // runs out of time: no names, the time-out flag raised
        quiet,    // fails inside the model service: no names, the flag left as it was
        raise,    // a failure reaches the pass
        hang,     // answers the names once `release` opens
    };
    Kind kind = names;
    QStringList found;
};

// The engine with its model stood in for by a script.
class ScriptedModelBridge : public CopilotBridge {
public:
    ScriptedModelBridge() : CopilotBridge(nullptr) {}

    bool ready = false;
    std::deque<ModelStep> script; // calls beyond it answer no names
    QStringList asked;
    bool timedOut = false;
    std::shared_ptr<Latch> release = std::make_shared<Latch>();

    bool _nameModelReady() const override { return ready; }
    bool _lastNerTimedOut() const override { return timedOut; }
    QCoro::Task<QStringList> _extractNames(QString pageText) override
    {
        asked.append(pageText);
        ModelStep step;
        if (!script.empty()) {
            step = script.front();
            script.pop_front();
        }
        switch (step.kind) {
        case ModelStep::names:
            timedOut = false;
            co_return step.found;
        case ModelStep::timeout:
            timedOut = true;
            co_return QStringList();
        case ModelStep::quiet:
            co_return QStringList();
        case ModelStep::raise:
            throw ModelRuntimeError(QStringLiteral("model process lost"), ModelRuntimeError::Kind::processLost);
        case ModelStep::hang: {
            std::shared_ptr<Latch> latch = release;
            QCoro::Task<> wait = latch->wait();
            co_await std::move(wait);
            timedOut = false;
            co_return step.found;
        }
        }
        co_return QStringList();
    }
};

// Pages of "|"-separated lines on real canvas states wired as the workspace wires them.
struct NameDoc {
    ScriptedModelBridge bridge;
    QList<OcrPageBuilder> pages;
    std::map<int, std::unique_ptr<ManualRedactionCanvasState>> canvases;

    explicit NameDoc(const QStringList &specs = {}, bool mountAll = false)
    {
        QList<OcrPageBuilder> built;
        for (const QString &spec : specs)
            built.append(namePage(spec));
        load(built, mountAll);
    }

    void load(QList<OcrPageBuilder> built, bool mountAll = false)
    {
        pages = std::move(built);
        canvases.clear();
        loadPages(bridge, pages);
        if (mountAll) {
            for (int p = 0; p < pages.size(); ++p)
                mount(p);
        }
    }

    void mount(int page)
    {
        canvases[page] = wiredCanvas(bridge, page);
    }

    int runPass(QStringList *progress = nullptr)
    {
        CopilotBridge::NameProgressCallback onProgress;
        if (progress)
            onProgress = [progress](const QString &text) { progress->append(text); };
        return test::await(bridge._executeGemmaNameRedaction(onProgress));
    }

    // The texts of the page's words that export blacks out, in page order.
    QString covered(int page) const
    {
        const QList<PageRect> rects = rectsOf(bridge.store().blackouts(page));
        const QSet<PageRect> set(rects.cbegin(), rects.cend());
        QStringList texts;
        for (const OcrElement &w : pages.at(page).words) {
            if (set.contains(w.rect))
                texts.append(w.text);
        }
        return texts.join(u' ');
    }

    // What the mounted page shows black.
    QSet<PageRect> painted(int page) const
    {
        QSet<PageRect> out;
        for (const Redaction &box : canvases.at(page)->blackouts())
            out.insert(box.rect);
        return out;
    }
};

// By the words' texts as `clean` gives them: each of `mustCover` is read and black, each of
// `mustShow` readable.
inline void verifyWordsBlack(const QList<OcrElement> &words, const QList<PageRect> &exported,
                             const QSet<QString> &mustCover, const QSet<QString> &mustShow,
                             const std::function<QString(const QString &)> &clean)
{
    const QSet<PageRect> covered(exported.cbegin(), exported.cend());
    QSet<QString> seen;
    for (const OcrElement &word : words) {
        const QString c = clean(word.text);
        if (mustCover.contains(c)) {
            seen.insert(c);
            QVERIFY2(covered.contains(word.rect), qPrintable(c + QStringLiteral(" is readable")));
        } else if (mustShow.contains(c)) {
            QVERIFY2(!covered.contains(word.rect), qPrintable(c + QStringLiteral(" is blacked out")));
        }
    }
    QCOMPARE(seen, mustCover);
}

} // namespace name_test
