/*
 * Checks how AiService turns a page of text into names: how it builds the prompt, cuts long pages,
 * reads replies and handles time-outs. A scripted runtime stands in for the model and records each
 * chat, and a fake delay replaces real waiting. A typical test sets the rig's responder, calls
 * extractNames(), and inspects the recorded chats and returned names. Tests with timed replies
 * also advance the delay and then call settle(), so that waiting coroutines can go on before the
 * result is checked.
 */
#include "tst_name_extraction.h"

#include "ai_fakes.h"
#include "ai_test_helpers.h"
#include "await.h"
#include "fake_delay.h"
#include "scripted_model_runtime.h"
#include "services/ai/ner_prompt.h"
#include "services/ecma_regex.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

namespace {

// One token per character of the page text plus a fixed 100 for instruction and template, so
// a page fits when it has at most 2048 - 160 - 100 = 1788 characters.
int pageTokens(const QString &, const QString &message)
{
    // The wrapping is subtracted, so the count depends on the page text alone: a page of 31
    // characters counts as 131 tokens however long the instruction is.
    return int(message.size() - nerInstruction().size() - nerClosing().size()) + 100;
}
// A page of this length counts as 1888 tokens, and with 160 for the answer it fills 2048 exactly;
// one more character must cause a cut. Change it together with the fixed 100 above.
constexpr int kRoom = 1788;

// Undoes the wrapping by length alone, without checking that the message really begins and ends
// with the two texts.
QString pieceOf(const QString &message)
{
    return message.mid(nerInstruction().size(), message.size() - nerInstruction().size() - nerClosing().size());
}

// Member order matters: the runtime and source are built from delay, so it comes first, and
// members are destroyed in reverse, so the service goes before everything it was given.
struct NerRig {
    FakeDelay delay;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedModelRuntime> runtime = std::make_shared<ScriptedModelRuntime>(delay);
    std::shared_ptr<FakeModelSource> source = std::make_shared<FakeModelSource>(delay);
    std::unique_ptr<AiService> service;

    // Lets every scripted wait end, so no suspended coroutine outlives the test.
    ~NerRig()
    {
        // A day is far beyond the longest scripted reply, 500 s. The destructor's body runs before
        // the members are destroyed, so resumed coroutines still find the service and runtime
        // alive.
        delay.advance(std::chrono::hours(24));
        settle();
    }

    NerRig()
    {
        AiService::Dependencies deps;
        deps.runtime = runtime;
        deps.modelSource = source;
        deps.modelDirectory = dir.path();
        deps.delay = &delay;
        // A fixed answer keeps the outcome independent of the machine that runs the tests.
        deps.isArm64Host = [] { return false; };
        service = std::make_unique<AiService>(std::move(deps));
        auto start = track(service->initEngine(), std::make_shared<Started>());
        // Lets the engine finish starting, so that tests begin with a service ready for
        // extraction; skipsWhileNotReady() builds its own service to avoid this step.
        settle();
        runtime->tokenCounter = pageTokens;
    }
};

} // namespace

void NameExtractionTest::patternsAreValid()
{
    // The third pattern takes a quoted run of 2 to 80 characters without quotes, backslashes or
    // line breaks, so a single quoted letter does not match it.
    for (const char *pattern : {"`+json?\\s*", "`+", "\"([^\"\\\\\\n]{2,80})\""})
        QVERIFY2(ecmaRegex(QString::fromLatin1(pattern)).isValid(), pattern);
}

// The rows show two ways of reading. With a closing bracket after an opening one, the text from
// the first "[" to the last "]" is decoded as JSON; otherwise quoted runs are collected, which
// rescues names from a reply that was cut off.
void NameExtractionTest::parsesReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("fenced json block") << "```json\n[\"Jane Doe\"]\n```" << QStringList{"Jane Doe"};
    QTest::newRow("empty array") << "[]" << QStringList{};
    QTest::newRow("object holding an array: only the brackets are decoded")
        << "{\"names\": [\"Jane Doe\", \"John Roe\"]}" << QStringList{"Jane Doe", "John Roe"};
    // The decoded span runs to the bracket after "note" and is not valid JSON. The result is empty
    // because quoted runs are not searched once a bracketed span was found.
    QTest::newRow("remark with a bracketed word breaks the decode")
        << "[\"Jane Doe\"] (see [note])" << QStringList{};
    QTest::newRow("cut off: unclosed second name is lost") << "[\"Jane Doe\", \"John Ro" << QStringList{"Jane Doe"};
    // "A" is too short to match, so its closing quote opens the next run. That run is a comma and
    // a space, two characters, which are trimmed to a comma; the last quote then has no partner.
    QTest::newRow("cut off: quotes pair left to right") << "[\"A\", \"Jane Doe\"" << QStringList{","};
    QTest::newRow("trimmed, empty dropped, duplicates kept")
        << "[\" Jane Doe \", \"\", \"  \", \"Jane Doe\"]" << QStringList{"Jane Doe", "Jane Doe"};
    QTest::newRow("no array at all") << "No names here." << QStringList{};
    QTest::newRow("empty reply") << "" << QStringList{};
    QTest::newRow("last bracket before the first") << "] then [\"Jane Doe\"" << QStringList{"Jane Doe"};
    // The number shows that the two-character minimum does not apply to decoded arrays, while null
    // gives no name.
    QTest::newRow("non-text elements as text") << "[\"Jane Doe\", 7, null]" << QStringList{"Jane Doe", "7"};
}

void NameExtractionTest::parsesReplies()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, names);
    QCOMPARE(AiService::_parseNameList(reply), names);
}

void NameExtractionTest::sendsTheExactMessageAndOptions()
{
    NerRig rig;
    // A reply consists of its text, the time it takes and an error, which is empty on success.
    rig.runtime->responder = [](const QString &, const ChatOptions &) {
        return ScriptedModelRuntime::Reply{QStringLiteral("[\"Jane Doe\"]"), 1s, {}};
    };
    const QString page = QStringLiteral("Name: Jane Doe\nDate: 2026-01-15");
    auto state = std::make_shared<Started>();
    QStringList names;
    // The lambda has parameters in place of captures because a coroutine's frame copies its
    // parameters but not the closure. The output list is passed by pointer and must outlive the
    // task.
    auto task = [](AiService *s, QString p, QStringList *out) -> QCoro::Task<> { *out = co_await s->extractNames(p); };
    auto running = track(task(rig.service.get(), page, &names), state);
    rig.delay.advance(1s);
    settle();
    QVERIFY(state->done);
    QCOMPARE(names, QStringList{"Jane Doe"});
    QCOMPARE(rig.runtime->chats.size(), std::size_t(1));
    const auto &chat = rig.runtime->chats.front();
    // The prompt is checked against fixed values here, since the whole-message comparison below
    // calls nerInstruction() on both sides and would hold after any edit. With this page of 31
    // characters the message has 1960 + 31 + 13 = 2004.
    QCOMPARE(nerInstruction().size(), 1960);
    QVERIFY(nerInstruction().endsWith(QStringLiteral("Input Document:\n\"\"\"\n")));
    QCOMPARE(nerClosing(), QStringLiteral("\n\"\"\"\n\nOutput:"));
    QCOMPARE(chat.message.size(), 1960 + page.size() + 13);
    QCOMPARE(chat.message, nerInstruction() + page + nerClosing());
    // This limit and the 160 output tokens are the figures behind kRoom.
    QCOMPARE(chat.maxTokens, 2048);
    QCOMPARE(chat.options.maxOutputTokens, 160);
    // Taking only the top candidate at temperature 0 with a fixed seed makes the same page give
    // the same answer.
    QCOMPARE(chat.options.topK, 1);
    QCOMPARE(chat.options.temperature, 0.0);
    QCOMPARE(chat.options.seed, std::optional<int>(42));
    QCOMPARE(chat.options.systemInstruction, QString());
    QVERIFY(!rig.service->lastNerTimedOut());
}

void NameExtractionTest::timeOutFlagFollowsEachExtraction()
{
    NerRig rig;
    QList<ScriptedModelRuntime::Reply> replies{
        {QStringLiteral("[\"Late Name\"]"), 200s, {}},              // runs out of its 120 s
        {QStringLiteral("[]"), 0ms, ModelRuntimeError(QStringLiteral("chat failed"))}, // fails otherwise
        {QStringLiteral("[\"Jane Doe\"]"), 0ms, {}},                 // answers
    };
    // Each chat uses up one reply, and the list must not be empty when takeFirst() is called, so
    // the three extractions may start three chats at most.
    rig.runtime->responder = [&](const QString &, const ChatOptions &) { return replies.takeFirst(); };

    auto state = std::make_shared<Started>();
    auto first = track(rig.service->extractNames(QStringLiteral("page one")), state);
    // Stops one second short of the limit and then crosses it, which pins the limit at 120 s; the
    // reply itself would need 200 s.
    rig.delay.advance(119s);
    QVERIFY(!state->done);
    rig.delay.advance(1s);
    settle();
    QVERIFY(state->done);
    QVERIFY(rig.service->lastNerTimedOut());
    QCOMPARE(rig.runtime->halts, 1); // nothing keeps generating into the next page
    QVERIFY(rig.service->isReady());  // model use stays on

    // A failed chat gives an empty list and no exception. The flag still tells of page one, so a
    // caller cannot read it as the result of the latest failure.
    QCOMPARE(await(rig.service->extractNames(QStringLiteral("page two"))), QStringList());
    QVERIFY(rig.service->lastNerTimedOut()); // a failure leaves the flag
    QCOMPARE(await(rig.service->extractNames(QStringLiteral("page three"))), QStringList{"Jane Doe"});
    QVERIFY(!rig.service->lastNerTimedOut());
    // Three pages need two builds: one for page one and one after the halt. Page three uses page
    // two's model again, although that chat failed.
    QCOMPARE(rig.runtime->builds, (std::vector<int>{2048, 2048})); // rebuilt after the stop
    QVERIFY(!rig.service->inferenceDisabled());
    QCOMPARE(rig.service->engineStatus(), EngineStatus::ready);
}

// initEngine() is not called here, so the extraction must return an empty list at once without
// opening a chat.
void NameExtractionTest::skipsWhileNotReady()
{
    FakeDelay delay;
    QTemporaryDir dir;
    auto runtime = std::make_shared<ScriptedModelRuntime>(delay);
    AiService::Dependencies deps;
    deps.runtime = runtime;
    deps.modelSource = std::make_shared<FakeModelSource>(delay);
    deps.modelDirectory = dir.path();
    deps.delay = &delay;
    AiService service(std::move(deps));
    QCOMPARE(await(service.extractNames(QStringLiteral("Jane Doe"))), QStringList());
    QVERIFY(runtime->chats.empty());
    QVERIFY(!service.lastNerTimedOut());
}

void NameExtractionTest::cutsALongPageAtLineBreaks()
{
    NerRig rig;
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("Line %1 mentions Person%1 Example and some more filler text.").arg(i, 3, 10, QChar(u'0'));
    const QString page = lines.join(u'\n');
    // Lines of 62 characters and 99 line breaks make 6299 characters, more than 3 * 1788 = 5364,
    // so at least four pieces are needed.
    QVERIFY(page.size() > 3 * kRoom);
    rig.runtime->responder = [](const QString &message, const ChatOptions &) {
        const QString piece = pieceOf(message);
        const QString first = piece.section(u' ', 3, 3);
        return ScriptedModelRuntime::Reply{QStringLiteral("[\"%1\"]").arg(first), 0ms, {}};
    };
    const QStringList names = await(rig.service->extractNames(page));

    const auto &chats = rig.runtime->chats;
    QVERIFY(chats.size() >= 4);
    QStringList pieces;
    for (const auto &chat : chats) {
        QVERIFY(chat.message.startsWith(nerInstruction()));
        QVERIFY(chat.message.endsWith(nerClosing()));
        const QString piece = pieceOf(chat.message);
        QCOMPARE(chat.message, nerInstruction() + piece + nerClosing());
        QVERIFY(piece.size() <= kRoom);
        // The line break at a cut belongs to neither piece, which is why joining with one restores
        // the page below.
        QVERIFY(!piece.startsWith(u'\n') && !piece.endsWith(u'\n'));
        QCOMPARE(chat.options.maxOutputTokens, 160);
        QCOMPARE(chat.options.seed, std::optional<int>(42));
        pieces << piece;
    }
    QCOMPARE(pieces.join(u'\n'), page); // cut only at line breaks, nothing lost
    // One name per piece shows that the answers are gathered across all chats, and the first name
    // shows that they start with the top of the page.
    QCOMPARE(names.size(), qsizetype(chats.size()));
    QCOMPARE(names.first(), QStringLiteral("Person000"));
    QVERIFY(!rig.service->lastNerTimedOut());
}

void NameExtractionTest::cutsAnOverlongLineAtSpaces()
{
    NerRig rig;
    QStringList words;
    // The words and spaces make a line of 4689 characters without a line break, too long for two
    // pieces of 1788.
    for (int i = 0; i < 600; ++i)
        words << QStringLiteral("word%1").arg(i);
    const QString line = words.join(u' ');
    const QString page = QStringLiteral("Header\n") + line + QStringLiteral("\nFooter");
    (void)await(rig.service->extractNames(page));
    QString rebuilt;
    for (const auto &chat : rig.runtime->chats) {
        const QString piece = pieceOf(chat.message);
        QVERIFY(piece.size() <= kRoom);
        // The bar does not occur in the page, so it can mark the cuts and be split on afterwards.
        rebuilt += (rebuilt.isEmpty() ? QString() : QStringLiteral("|")) + piece;
    }
    // Joining the pieces back with the cut character (line break or space) gives the page.
    QString expected = page;
    QStringList parts = rebuilt.split(u'|');
    QString joined = parts.takeFirst();
    for (const QString &part : parts) {
        // Each cut drops exactly one character, so the length joined so far is its index in the
        // page. After "Header", for example, index 6 is the line break.
        const QChar cut = page.at(joined.size());
        QVERIFY(cut == u' ' || cut == u'\n');
        joined += cut + part;
    }
    QCOMPARE(joined, expected);
    QVERIFY(rig.runtime->chats.size() >= 3);
}

void NameExtractionTest::halvesAPieceTheRuntimeRejects()
{
    NerRig rig;
    // The count says the page fits, but the runtime rejects anything longer than 40 characters.
    rig.runtime->tokenCounter = [](const QString &, const QString &) { return 10; };
    rig.runtime->responder = [](const QString &message, const ChatOptions &) {
        const QString piece = pieceOf(message);
        if (piece.size() > 40)
            return ScriptedModelRuntime::Reply{{}, 0ms,
                                               ModelRuntimeError(QStringLiteral("too long"),
                                                                 ModelRuntimeError::Kind::contextOverflow)};
        QStringList first;
        for (const QString &line : piece.split(u'\n'))
            first << u'"' + line.section(u' ', 0, 0) + u'"';
        return ScriptedModelRuntime::Reply{u'[' + first.join(u',') + u']', 0ms, {}};
    };
    // The page has 69 characters and is rejected. Halves of two lines each have 37 and 31 and
    // pass, and the names must come back in page order.
    const QString page = QStringLiteral("Alice one two three\nBob four five six\nCarol seven eight\nDave nine ten");
    QCOMPARE(await(rig.service->extractNames(page)), (QStringList{"Alice", "Bob", "Carol", "Dave"}));
    QCOMPARE(pieceOf(rig.runtime->chats.front().message), page); // first the Part's whole message
}

void NameExtractionTest::timeOutOnASecondPieceKeepsTheFirstNames()
{
    NerRig rig;
    int asked = 0;
    rig.runtime->responder = [&](const QString &, const ChatOptions &) {
        ++asked;
        return ScriptedModelRuntime::Reply{QStringLiteral("[\"Name %1\"]").arg(asked), asked == 2 ? 500s : 1s, {}};
    };
    // Each block fills a piece exactly and holds no space or line break, so the page gives three
    // pieces cut at the two line breaks.
    const QString page = QString(kRoom, u'a') + u'\n' + QString(kRoom, u'b') + u'\n' + QString(kRoom, u'c');
    QStringList names;
    auto task = [](AiService *s, QString p, QStringList *out) -> QCoro::Task<> { *out = co_await s->extractNames(p); };
    auto state = std::make_shared<Started>();
    auto running = track(task(rig.service.get(), page, &names), state);
    rig.delay.advance(1s);
    settle();
    // The first piece took 1 s, so 120 s have now passed for the page but only 119 s for the
    // second piece. Still running here shows that each piece gets its own 120 s.
    rig.delay.advance(119s);
    settle();
    QVERIFY(!state->done);
    rig.delay.advance(1s);
    settle();
    QVERIFY(state->done);
    // The time-out ends the page but keeps what earlier pieces gave, so a caller has to read the
    // flag to know that the list is incomplete.
    QCOMPARE(names, QStringList{"Name 1"});
    QCOMPARE(asked, 2); // the third piece is not asked
    QVERIFY(rig.service->lastNerTimedOut());
    QCOMPARE(rig.runtime->halts, 1);
}
