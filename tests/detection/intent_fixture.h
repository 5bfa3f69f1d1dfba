#pragma once

#include "await.h"
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/redaction_intent.h"
#include "fake_delay.h"
#include "matching_fixture.h"
#include "ocr_page_builder.h"
#include "scripted_model_runtime.h"
#include "services/ai/ai_service.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <deque>
#include <map>
#include <memory>

namespace intent_test {

using namespace quendral;

// The line a reply ends with once bars were placed.
inline const QString kBlackBars = QStringLiteral("\n\nBlack bars updated on the document image.");

// A model file that is always there; the runtime is scripted, so nothing reads it.
class PresentModelFile final : public ModelFileSource {
public:
    QCoro::Task<QString> obtainModelFile(ProgressCallback) override { co_return QStringLiteral("/models/m.gguf"); }
};

// The process's model service as a user without the model has it: real, and not ready.
// makeReady() loads the scripted model.
struct Model {
    FakeDelay delay;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedModelRuntime> runtime = std::make_shared<ScriptedModelRuntime>(delay);
    std::unique_ptr<AiService> service;

    Model()
    {
        AiService::Dependencies deps;
        deps.runtime = runtime;
        deps.modelSource = std::make_shared<PresentModelFile>();
        deps.modelDirectory = dir.path();
        deps.delay = &delay;
        deps.isArm64Host = [] { return false; };
        service = std::make_unique<AiService>(std::move(deps));
    }
    ~Model() { delay.advance(std::chrono::hours(24)); }

    void makeReady()
    {
        auto task = service->initEngine();
        for (int i = 0; i < 20 && !service->isReady(); ++i) {
            QCoreApplication::processEvents();
            delay.advance(std::chrono::milliseconds(0));
        }
    }
};

// Yields that wait until the test lets them go, one at a time.
class HeldDelay final : public Delay {
public:
    void schedule(std::chrono::milliseconds, QObject *context, std::function<void()> fn) override
    {
        m_held.push_back({context, std::move(fn)});
    }
    std::size_t held() const { return m_held.size(); }
    // Lets the oldest wait end and the command run on to its next wait (or its end).
    bool releaseOne()
    {
        if (m_held.empty())
            return false;
        auto [context, fn] = std::move(m_held.front());
        m_held.pop_front();
        if (context)
            fn();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        return true;
    }

private:
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> m_held;
};

// The engine with the later passes stood in for by spies. Without a script the name pass is
// the engine's own (not available yet).
class SpyBridge : public CopilotBridge {
public:
    using CopilotBridge::CopilotBridge;

    QStringList calls;
    // The name pass: what it places (through the engine's placing routine) and reports.
    std::function<int(SpyBridge &, const NameProgressCallback &)> namePass;
    std::optional<QString> collisionWarning;

    QCoro::Task<int> _executeGemmaNameRedaction(NameProgressCallback onNameSubProgress) override
    {
        calls.append(QStringLiteral("name"));
        if (!namePass)
        {
            QCoro::Task<int> base = CopilotBridge::_executeGemmaNameRedaction(std::move(onNameSubProgress));
            co_return co_await std::move(base);
        }
        co_return namePass(*this, onNameSubProgress);
    }
    std::optional<QString> _buildCollisionWarning() override
    {
        calls.append(QStringLiteral("collisionWarning"));
        return collisionWarning;
    }
    QCoro::Task<IntentResult> _resolveCollision(QString name) override
    {
        calls.append(QStringLiteral("resolve:") + name);
        co_return IntentResult{QStringLiteral("resolved ") + name, name, {}};
    }
    QCoro::Task<IntentResult> _executeReview(RedactionIntent intent, ProgressCallback) override
    {
        calls.append(QStringLiteral("review:") + intent.target());
        co_return IntentResult{QStringLiteral("reviewed"), intent.target(), {}};
    }

    // Pages whose toggles are only recorded in pageCalls (switching nothing), and what fails
    // there: "text" (a DetectionError), "text-std" (another exception) or a pattern.
    QSet<int> recordedPages;
    std::map<int, QStringList> pageCalls;
    QString throwOn;
    std::function<bool(const QRegularExpression &)> throwOnPattern;

    int _togglePlaced(const RedactionIntent &intent, const QList<QRegularExpression> &patterns, MatchedTexts &matched,
                      std::optional<int> onlyPage) override
    {
        if (!onlyPage || !recordedPages.contains(*onlyPage))
            return CopilotBridge::_togglePlaced(intent, patterns, matched, onlyPage);
        const int page = *onlyPage;
        if (intent.page() && *intent.page() != page + 1)
            return 0;
        QStringList &calls = pageCalls[page];
        if (intent.label()) {
            calls.append(QStringLiteral("label:") + intent.target());
        } else if (!patterns.isEmpty()) {
            for (const QRegularExpression &pattern : patterns) {
                calls.append(QStringLiteral("pattern"));
                if (throwOnPattern && throwOnPattern(pattern))
                    throw DetectionError(QStringLiteral("toggle failed"));
            }
        } else {
            calls.append(QStringLiteral("text:") + intent.target());
            if (throwOn == QLatin1String("text"))
                throw DetectionError(QStringLiteral("toggle failed"));
            if (throwOn == QLatin1String("text-std"))
                throw std::runtime_error("out of luck");
        }
        return 0;
    }
    // Records every placement on a recorded page as "add".
    void recordPlacements()
    {
        QObject::connect(&store(), &RedactionStore::changed, this, [this](int page) {
            if (recordedPages.contains(page))
                pageCalls[page].append(QStringLiteral("add"));
        });
    }
};

// An open document of OcrPageBuilder pages, every page shown on a real canvas state as the
// workspace shows it.
struct IntentDoc {
    Model model;
    SpyBridge bridge{model.service.get()};
    QList<OcrPageBuilder> pages;
    std::map<int, std::unique_ptr<ManualRedactionCanvasState>> canvases;

    explicit IntentDoc(QList<OcrPageBuilder> built = {}, bool mountAll = true) { load(std::move(built), mountAll); }

    void load(QList<OcrPageBuilder> built, bool mountAll = true)
    {
        pages = std::move(built);
        canvases.clear();
        loadPages(bridge, pages);
        if (mountAll) {
            for (int p = 0; p < pages.size(); ++p)
                mount(p);
        }
    }

    ManualRedactionCanvasState &mount(int page)
    {
        auto state = wiredCanvas(bridge, page);
        ManualRedactionCanvasState &ref = *state;
        canvases[page] = std::move(state);
        return ref;
    }

    void clearPage(int page)
    {
        canvases.at(page)->clearPage();
    }

    // The bar of the word with this text on the page.
    PageRect wordRect(int page, const QString &text) const { return pages.at(page).word(text)->rect; }

    // What the page shows black and what export burns in, as rectangles.
    QSet<PageRect> painted(int page) const
    {
        QSet<PageRect> out;
        for (const Redaction &box : canvases.at(page)->blackouts())
            out.insert(box.rect);
        return out;
    }
    QSet<PageRect> exported(int page) const
    {
        const QList<PageRect> rects = rectsOf(bridge.store().blackouts(page));
        return QSet<PageRect>(rects.cbegin(), rects.cend());
    }
    qsizetype paintedCount() const
    {
        qsizetype n = 0;
        for (int p = 0; p < pages.size(); ++p)
            n += painted(p).size();
        return n;
    }

    IntentResult run(const RedactionIntent &intent) { return test::await(bridge.executeIntent(intent)); }
};

inline RedactionIntent redactText(const QString &text, std::optional<qint64> page = std::nullopt)
{
    return RedactionIntent(RedactionAction::redact, text, std::nullopt, false, page);
}
inline RedactionIntent typed(RedactionAction action, const QString &type)
{
    return RedactionIntent(action, type, type);
}
inline RedactionIntent redactAll()
{
    return typed(RedactionAction::redact, entity_type::piiAll);
}
inline RedactionIntent revealAll()
{
    return typed(RedactionAction::reveal, entity_type::piiAll);
}

// A command started and left running; `result` is set when it ends.
struct Started {
    std::shared_ptr<std::optional<IntentResult>> result = std::make_shared<std::optional<IntentResult>>();
    std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
    QCoro::Task<> task;
};

inline QCoro::Task<> keep(QCoro::Task<IntentResult> task, std::shared_ptr<std::optional<IntentResult>> result,
                          std::shared_ptr<std::exception_ptr> error)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

inline Started start(QCoro::Task<IntentResult> task)
{
    Started s;
    s.task = keep(std::move(task), s.result, s.error);
    return s;
}

} // namespace intent_test
