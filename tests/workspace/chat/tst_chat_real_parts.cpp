#include "tst_chat_real_parts.h"

#include "../../detection/ocr_page_builder.h"
#include "../../services/ai/tiny_gguf.h"
#include "await.h"
#include "chat_fakes.h"
#include "detection/copilot_bridge.h"
#include "detection/reply_texts.h"
#include "scripted_model_runtime.h"
#include "services/ai/ai_service.h"
#include "services/ai/process_runtime.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/chat/chat_bubble.h"
#include "workspace/chat/chat_parts.h"
#include "workspace/chat/copilot_chat.h"
#include "real_work_wait.h"
#include "redactions.h"
#include "test_pages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <deque>

using namespace quendral;
using namespace chattest;
using namespace std::chrono_literals;

namespace {

// Answers at once with the path it was given, without checking that a file is there and without
// calling the progress callback.
class PathSource final : public ModelFileSource {
public:
    explicit PathSource(QString path) : m_path(std::move(path)) {}
    QCoro::Task<QString> obtainModelFile(ProgressCallback) override { co_return m_path; }

private:
    QString m_path;
};

// Waits that end only when the test lets them go.
class HeldDelay final : public Delay {
public:
    // Queues the callback and ignores the duration. The context is kept as a QPointer, so its
    // deletion before the release can be noticed.
    void schedule(std::chrono::milliseconds, QObject *context, std::function<void()> fn) override
    {
        held.push_back({context, std::move(fn)});
    }
    // Runs the held callbacks in the order they came. Each is moved out and popped before its
    // call, because a callback may schedule again and push onto this same deque. settle() gives
    // such follow-up waits a chance to arrive, and the loop goes on until the queue is empty. A
    // callback whose context is gone, or was null from the start, is dropped without running.
    void releaseAll()
    {
        while (!held.empty()) {
            auto [context, fn] = std::move(held.front());
            held.pop_front();
            if (context)
                fn();
            settle();
        }
    }
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> held;
};

// One recognised page with an e-mail address and a social-security number, on a mounted canvas.
struct EngineRig {
    // Members are destroyed from the bottom up, and this order relies on it: the window goes
    // first, then the canvas, the bridge, the AI service the bridge points to, and after that the
    // delay the service points to.
    QTemporaryDir dir;
    FakeDelay modelDelay;
    std::unique_ptr<AiService> ai;
    std::unique_ptr<CopilotBridge> bridge;
    std::unique_ptr<ManualRedactionCanvasState> canvas;
    OcrPageBuilder page;
    QWidget window;

    // extraLines: more lines of the page, below the three.
    explicit EngineRig(const QStringList &extraLines = {})
    {
        AiService::Dependencies deps;
        deps.runtime = std::make_shared<ScriptedModelRuntime>(modelDelay);
        deps.modelSource = std::make_shared<PathSource>(QStringLiteral("/models/m.gguf"));
        deps.modelDirectory = dir.path();
        deps.delay = &modelDelay;
        deps.isArm64Host = [] { return false; };
        ai = std::make_unique<AiService>(std::move(deps)); // never started: not ready
        bridge = std::make_unique<CopilotBridge>(ai.get());
        page.line(QStringLiteral("Patient intake form"), 10);
        page.line(QStringLiteral("Email jane.roe@example.com"), 50);
        page.line(QStringLiteral("SSN 123-45-6789"), 90);
        // Extra lines carry on the step of 40 from the last fixed line at 90, so the first lands
        // at 130 and the second at 170.
        for (qsizetype i = 0; i < extraLines.size(); ++i)
            page.line(extraLines[i], 130 + 40 * int(i));
        canvas = std::make_unique<ManualRedactionCanvasState>(bridge->storeHandle(), 0);
        // The page text is rebuilt from the same lines whose words and boxes are handed over
        // below, so text and geometry agree.
        QStringList texts;
        QStringList lineTexts;
        for (const OcrElement &line : page.lines)
            lineTexts.append(line.text);
        texts.append(lineTexts.join(u'\n'));
        bridge->setPages(test::pagesOf(texts, {page.words}, {page.lines}));
        window.resize(800, 700);
        window.show();
    }
    // Moves the fake clock on by an hour so that waits still scheduled on it come due while the
    // members are alive; a destructor's body runs before its members are destroyed.
    ~EngineRig() { modelDelay.advance(std::chrono::hours(1)); }

    // The caller looks after the returned sheet. Tests hold it in a QPointer, which turns null
    // once the sheet has been closed and deleted, and otherwise delete it themselves.
    CopilotChat *openSheet()
    {
        auto *sheet = new CopilotChat(*ai, *bridge, makeApplicationChatRouter, nullptr, &window);
        sheet->show();
        return sheet;
    }
    // Both words are on each EngineRig page, since the constructor adds them before any extra
    // lines, so the lookups find them.
    QSet<PageRect> expectedRects() const
    {
        return {page.word(QStringLiteral("jane.roe@example.com"))->rect, page.word(QStringLiteral("123-45-6789"))->rect};
    }
    // Reads the canvas state and not the store, so a match shows that a change got through to the
    // canvas. A set ignores order and folds duplicates, which is why some tests also count the
    // entries in the store.
    QSet<PageRect> painted() const
    {
        const QList<PageRect> rects = rectsOf(canvas->blackouts());
        return QSet<PageRect>(rects.begin(), rects.end());
    }
};

// Gives an empty string for a conversation without messages, so a comparison fails with a readable
// text where last() on an empty list would not be allowed.
QString lastText(const CopilotChat &sheet)
{
    const QList<ChatMessage> &messages = sheet.controller().messages();
    return messages.isEmpty() ? QString() : messages.last().text;
}

struct ModelRig {
    // One clock is shared by the runtime, the service and the chat controller, so a single
    // advance() moves time for all three. It is declared first and therefore outlives them.
    FakeDelay delay;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedModelRuntime> runtime = std::make_shared<ScriptedModelRuntime>(delay);
    std::unique_ptr<AiService> ai;
    std::unique_ptr<CopilotChatController> chat;

    ModelRig()
    {
        AiService::Dependencies deps;
        deps.runtime = runtime;
        deps.modelSource = std::make_shared<PathSource>(QStringLiteral("/models/m.gguf"));
        deps.modelDirectory = dir.path();
        deps.delay = &delay;
        deps.isArm64Host = [] { return false; };
        ai = std::make_unique<AiService>(std::move(deps));
        // The start is not awaited, because it may wait on the fake clock that this same thread
        // has to move. Each turn settles and then advances by 0ms, which lets waits of zero length
        // come due. After 20 turns the loop gives up without an error, so a test that needs a
        // ready service should check isReady() itself.
        auto start = ai->initEngine();
        for (int i = 0; i < 20 && !ai->isReady(); ++i) {
            settle();
            delay.advance(0ms);
        }
        CopilotChatController::Parts parts;
        // With no document and NoChatIntentRouter in place, the plain greetings these tests send
        // go on to the model, where runtime->chats records them.
        parts.engine = std::make_shared<FakeEngine>();
        static_cast<FakeEngine *>(parts.engine.get())->document = false;
        parts.router = std::make_shared<NoChatIntentRouter>();
        parts.model = std::make_shared<AiChatModel>(*ai);
        parts.delay = &delay;
        chat = std::make_unique<CopilotChatController>(std::move(parts));
    }
    // The controller goes first because it was built on the service and the clock. The hour's
    // advance then brings leftover waits to their end, and settle() lets what follows from them
    // run before the members go.
    ~ModelRig()
    {
        chat.reset();
        delay.advance(std::chrono::hours(1));
        settle();
    }
};

} // namespace

// Expects two items, the e-mail address and the social-security number. The reply, the bubble's
// label, the canvas and the store are checked one by one, so a reply that claims more than was
// blacked out fails.
void ChatRealPartsTest::redactAllButtonOnTheRealEngine()
{
    EngineRig rig;
    QPointer<CopilotChat> sheet = rig.openSheet();
    QTest::mouseClick(sheet->redactAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->controller().isSending(), 20000);
    const QString reply = lastText(*sheet);
    QVERIFY2(reply.startsWith(QLatin1String("Redacted 2 items")), qPrintable(reply));
    QCOMPARE(sheet->bubbles().last()->textLabel()->text(), reply);
    QCOMPARE(rig.painted(), rig.expectedRects());
    QCOMPARE(rig.bridge->store().blackouts(0).size(), 2);
    delete sheet;

    // Without a document the engine answers for itself.
    rig.bridge->setPages({});
    sheet = rig.openSheet();
    sheet->controller()._sendMessage(QStringLiteral("Redact all emails"));
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->controller().isSending(), test::kRealWorkWait);
    QCOMPARE(lastText(*sheet), reply_text::noDocument);
    delete sheet;
}

// "Reveal all phone numbers" and then "Reveal all PII" typed after the button's run leave no bar
// black: not the phone numbers placed a word at a time, nor a name's words or a card's date
// under its label.
void ChatRealPartsTest::revealAllTakesBackEveryBar()
{
    EngineRig rig({QStringLiteral("Phone (312) 555-0100"), QStringLiteral("Call 312-555-0199 ext 4"),
                   QStringLiteral("Name: Linda Park"), QStringLiteral("DATE OF BIRTH"), QStringLiteral("12 MAR 1984")});
    QPointer<CopilotChat> sheet = rig.openSheet();
    QTest::mouseClick(sheet->redactAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->controller().isSending(), 20000);
    // Each bar must be seen here first; its absence after a reveal would prove nothing if it had
    // never been placed.
    for (const char *word : {"(312)", "555-0100", "312-555-0199", "Linda", "Park", "12", "MAR", "1984"})
        QVERIFY2(rig.painted().contains(rig.page.word(QString::fromLatin1(word))->rect), word);

    const auto type = [&](const QString &line) {
        QTest::keyClicks(sheet->input(), line);
        QTest::keyClick(sheet->input(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->controller().isSending(), 20000);
    };
    // A kind's own reveal takes back all its bars, and only those.
    type(QStringLiteral("Reveal all phone numbers"));
    for (const char *word : {"(312)", "555-0100", "312-555-0199"})
        QVERIFY2(!rig.painted().contains(rig.page.word(QString::fromLatin1(word))->rect), word);
    QVERIFY(rig.painted().contains(rig.page.word(QStringLiteral("Linda"))->rect));

    type(QStringLiteral("Reveal all PII"));
    const QString reply = lastText(*sheet);
    QVERIFY2(reply.startsWith(QLatin1String("Revealed ")), qPrintable(reply));
    // Canvas and store are both checked, so a bar that vanished from one but stayed in the other
    // still fails the test.
    QCOMPARE(rig.painted(), QSet<PageRect>());
    QCOMPARE(rig.bridge->store().blackouts(0).size(), 0);
    delete sheet;
}

// Takes one sheet through a chain of commands, each starting from the black-outs the last one
// left: two bars for the SSN copies, no change from the repeat or the emoji line, a third bar for
// "sign", two again after the reveal and three after the final command. The steps can't be
// reordered without changing the expected counts.
void ChatRealPartsTest::typedRepliesClaimOnlyWhatHappened()
{
    EngineRig rig({QStringLiteral("Repeated SSN 123-45-6789"), QStringLiteral("Please sign below")});
    QPointer<CopilotChat> sheet = rig.openSheet();
    // Returns the reply, or "<no reply>" if the send has not ended after 20 seconds, so a send
    // that hangs shows up in the caller's comparison.
    const auto type = [&](const QString &line) {
        // QTest types Latin-1 only: other text comes as one key event carrying it, as an input
        // method sends it.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, line);
        QApplication::sendEvent(sheet->input(), &typed);
        QTest::keyClick(sheet->input(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return !sheet->controller().isSending(); }, 20000)
                   ? lastText(*sheet)
                   : QStringLiteral("<no reply>");
    };
    type(QStringLiteral("Redact all SSNs"));
    // This list is the reference for the later steps. It is compared as a list, so the order of
    // the entries counts as well as their rects.
    const QList<PageRect> black = rectsOf(rig.bridge->store().blackouts(0));
    QCOMPARE(black.size(), 2);

    // Both copies already show black: a second run changes nothing and says so.
    QCOMPARE(type(QStringLiteral("Redact 123-45-6789")),
             QStringLiteral("Found 2 instances of \"123-45-6789\" across all pages; they are already blacked out."));
    QCOMPARE(rectsOf(rig.bridge->store().blackouts(0)), black);

    // Neither the emoji nor the "please" of the command is text of the letter.
    QCOMPARE(type(QStringLiteral("Redact 😀🔒 please")),
             QStringLiteral("\"😀🔒\" holds no letters or digits, so there is no text to redact. Name the words or "
                            "numbers to black out, for example: Redact John Smith"));
    QCOMPARE(rectsOf(rig.bridge->store().blackouts(0)), black);
    QCOMPARE(sheet->bubbles().last()->textLabel()->text(), lastText(*sheet));

    // A polite command names its text without the "please".
    const QString reply = type(QStringLiteral("Redact sign please"));
    QVERIFY2(reply.startsWith(QLatin1String("Redacted 1 item")), qPrintable(reply));
    QCOMPARE(rig.bridge->store().blackouts(0).size(), 3);
    // The new bar is looked for at the end of the store's list, behind the two SSN bars.
    QCOMPARE(rig.bridge->store().blackouts(0).last().rect, rig.page.word(QStringLiteral("sign"))->rect);

    // Thanks or a greeting before the verb leave the command what it is.
    const QString revealed = type(QStringLiteral("thanks, Reveal sign"));
    // QVERIFY2 is used in place of QCOMPARE so that a failure prints what the assistant answered,
    // which tells how the line was understood.
    QVERIFY2(rectsOf(rig.bridge->store().blackouts(0)) == black, qPrintable(QStringLiteral("answered: ") + revealed));
    const QString redacted = type(QStringLiteral("Hi, redact sign"));
    QVERIFY2(rig.bridge->store().blackouts(0).size() == 3, qPrintable(QStringLiteral("answered: ") + redacted));
    delete sheet;
}

// The busy state belongs to the bridge and not to a sheet: a run outlives the sheet that started
// it, and a sheet opened meanwhile is refused until the run has ended.
void ChatRealPartsTest::busyEngineRefusesASecondSheet()
{
    EngineRig rig;
    HeldDelay held;
    // Has to be set before the click, so that the waits of the first run land in the held queue
    // and the run stops there.
    rig.bridge->setDelay(&held);
    QPointer<CopilotChat> first = rig.openSheet();
    QTest::mouseClick(first->redactAllButton(), Qt::LeftButton);
    // A held wait proves that the run is under way, so closing the sheet below really happens in
    // the middle of it.
    QTRY_VERIFY_WITH_TIMEOUT(!held.held.empty(), test::kRealWorkWait);
    QVERIFY(rig.bridge->busy());
    first->closeButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!first, test::kRealWorkWait);

    QPointer<CopilotChat> second = rig.openSheet();
    second->controller()._sendMessage(QStringLiteral("Redact all emails"));
    QTRY_VERIFY_WITH_TIMEOUT(!second->controller().isSending(), test::kRealWorkWait);
    QCOMPARE(lastText(*second), QStringLiteral("Another command is still running. Try again when it has finished."));

    // The first sheet's run goes on to its end and its black-outs land.
    held.releaseAll();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.bridge->busy(), test::kRealWorkWait);
    QCOMPARE(rig.painted(), rig.expectedRects());
    // Two messages are the second sheet's own line and its refusal; the end of the first run adds
    // nothing to this conversation.
    QCOMPARE(second->controller().messages().size(), 2);
    delete second;
}

// Follows a line through the service to the runtime and back, first with a good reply and then
// with a runtime error. The second half depends on the first, as the recorded chats are counted
// across both.
void ChatRealPartsTest::modelServiceGuardsTheAnswer()
{
    ModelRig rig;
    QVERIFY(rig.ai->isReady());
    // The reply has a blank at each end and, in the middle, a backslash followed by the letter n.
    // The shown answer must be trimmed and have a true line break there. The sent line loses its
    // outer blanks too, so the runtime sees "Good Morning".
    rig.runtime->responder = [](const QString &message, const ChatOptions &) {
        return ScriptedModelRuntime::Reply{QStringLiteral(" Hi! You said: ") + message + QStringLiteral("\\nBye "), 0ms, {}};
    };
    rig.chat->_sendMessage(QStringLiteral("  Good Morning "));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.chat->isSending(), test::kRealWorkWait);
    QCOMPARE(rig.chat->messages().last().text, QStringLiteral("Hi! You said: Good Morning\nBye"));
    QCOMPARE(rig.runtime->chats.size(), std::size_t(1));
    const ScriptedModelRuntime::ChatRecord &record = rig.runtime->chats.front();
    // These are the values as they reached the runtime, so a change made anywhere between the
    // controller and the runtime shows up here.
    QCOMPARE(record.maxTokens, 2048);
    QCOMPARE(record.message, QStringLiteral("Good Morning"));
    QCOMPARE(record.options.maxOutputTokens, 512);
    QCOMPARE(record.options.topK, 5);
    QCOMPARE(record.options.temperature, 0.4);
    QVERIFY(!record.options.seed);
    QCOMPARE(record.options.systemInstruction, CopilotChatController::_copilotInstruction());

    // A runtime failure: the greeting, and the model stays off for every later line.
    rig.runtime->responder = [](const QString &, const ChatOptions &) {
        return ScriptedModelRuntime::Reply{{}, 0ms, ModelRuntimeError(QStringLiteral("decode failed"))};
    };
    rig.chat->_sendMessage(QStringLiteral("Hello"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.chat->isSending(), test::kRealWorkWait);
    QVERIFY(rig.chat->messages().last().text.startsWith(QLatin1String("I'm your Quendral Assistant")));
    QVERIFY(rig.ai->inferenceDisabled());
    rig.chat->_sendMessage(QStringLiteral("Hello again"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.chat->isSending(), test::kRealWorkWait);
    // Still two records, one for the good answer and one for the failure. "Hello again" added
    // none, which shows that the runtime was not asked again.
    QCOMPARE(rig.runtime->chats.size(), std::size_t(2));
}

// Pins the time limit at 30 seconds. The reply is due only after 31000ms, the send must still be
// pending at 29999ms, and one more millisecond must end it with the greeting in place of "too
// late".
void ChatRealPartsTest::modelServiceTimeOutEndsInference()
{
    ModelRig rig;
    rig.runtime->responder = [](const QString &, const ChatOptions &) {
        return ScriptedModelRuntime::Reply{QStringLiteral("too late"), 31000ms, {}};
    };
    rig.chat->_sendMessage(QStringLiteral("Hello"));
    // The send has to reach the runtime before the clock moves. Without this settle() the advance
    // could pass before the time-out was scheduled, and the limit would be counted from a later
    // start.
    settle();
    QVERIFY(rig.chat->isSending());
    rig.delay.advance(29999ms);
    settle();
    QVERIFY(rig.chat->isSending());
    rig.delay.advance(1ms);
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.chat->isSending(), test::kRealWorkWait);
    QVERIFY(rig.chat->messages().last().text.startsWith(QLatin1String("I'm your Quendral Assistant")));
    QVERIFY(rig.ai->inferenceDisabled());
}

void ChatRealPartsTest::realModelProcessAnswers()
{
    QUENDRAL_REQUIRE_MODEL_RUNTIME();
    // Set before the runtime is created, so it is in the environment from the start. Nothing puts
    // it back, so it holds for the rest of the test process.
    qputenv("QUENDRAL_LLM_THREADS", "1");
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("tiny.gguf"));
    QVERIFY(test::writeTinyGguf(model));

    // No fake delay is put in here, unlike in ModelRig, so this test runs in real time and allows
    // the answer up to 60 seconds.
    AiService::Dependencies deps;
    deps.runtime = std::make_shared<ProcessRuntime>(test::modelRuntimeNode(), test::modelRuntimeScript());
    deps.modelSource = std::make_shared<PathSource>(model);
    deps.modelDirectory = dir.path();
    deps.isArm64Host = [] { return false; };
    AiService ai(std::move(deps));
    ai.initRuntime();
    test::await(ai.initEngine());
    QVERIFY2(ai.isReady(), qPrintable(ai.errorMessage().value_or(QString())));

    CopilotChatController::Parts parts;
    auto engine = std::make_shared<FakeEngine>();
    engine->document = false;
    parts.engine = engine;
    parts.router = std::make_shared<NoChatIntentRouter>();
    parts.model = std::make_shared<AiChatModel>(ai);
    CopilotChatController chat(std::move(parts));
    chat._sendMessage(QStringLiteral("Hello there"));
    QTRY_VERIFY_WITH_TIMEOUT(!chat.isSending(), 60000);
    // The greeting is what the chat falls back to when the model fails, as the tests above show. A
    // finished message from the assistant that does not begin with it is therefore taken as the
    // model's own.
    const ChatMessage answer = chat.messages().last();
    QVERIFY(!answer.isUser && !answer.isLoading);
    // The tiny model's words are nonsense; what counts is that they came from it.
    QVERIFY(!answer.text.startsWith(QLatin1String("I'm your Quendral Assistant")));
    QVERIFY(ai.isReady());
}
