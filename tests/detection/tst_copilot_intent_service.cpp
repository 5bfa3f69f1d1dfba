/*
 * Exercises CopilotIntentService, which turns a chat message into an optional RedactionIntent by
 * asking a language model. The first tests call its static helpers directly on answers, JSON
 * values and patterns. The later ones send messages through parseWithLlm against a scripted
 * runtime that records its model builds and chats, so they can check the options, the context
 * size, the number of model switches and the behaviour after a failure. Intents are compared as
 * text, with "none" for an empty result.
 */
#include "tst_copilot_intent_service.h"

#include "detection/copilot_intent_service.h"
#include "intent_fixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using namespace std::chrono_literals;

namespace {

// Stands for an empty optional, so that a mismatch prints readable text on both sides.
const QString kNone = QStringLiteral("none");

QString intentText(RedactionAction action, const QString &target, std::optional<QString> type = std::nullopt,
                   bool label = false)
{
    // Expected and actual intents both pass through toString, so the tests do not depend on its
    // exact format.
    return RedactionIntent(action, target, std::move(type), label).toString();
}

void pump()
{
    // Resuming one coroutine step can queue the next, so a single pass may not be enough. The
    // count is fixed, so a call that hangs still lets the test go on.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QString shown(const std::optional<RedactionIntent> &intent)
{
    return intent ? intent->toString() : kNone;
}

// A ready model service whose runtime counts every routed message as `tokens`.
struct RouterRig {
    // Must be declared before the router: members are built in this order and destroyed in
    // reverse, and the router is built on the model's service.
    intent_test::Model model;
    CopilotIntentService router{*model.service};

    explicit RouterRig(int tokens = 300)
    {
        // Readying the model already builds it once with a context of 2048, which is why the
        // expected build lists start with that number.
        model.makeReady();
        // The count ignores the text, so a test picks a message's length in tokens without writing
        // a long message.
        model.runtime->tokenCounter = [tokens](const QString &, const QString &) { return tokens; };
        model.runtime->responder = [](const QString &, const ChatOptions &) {
            ScriptedModelRuntime::Reply reply;
            reply.text = QStringLiteral(R"({"action":"redact","type":"pattern","category":"email"})");
            return reply;
        };
    }

    std::optional<RedactionIntent> route(const QString &message)
    {
        return test::await(router.parseWithLlm(message));
    }
};

} // namespace

void CopilotIntentServiceTest::parsesTheModelsAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    // The same object is wrapped in fences, prose and backticks in the next rows, and all of them
    // must give the same intent as the bare form.
    const QString john = QStringLiteral(R"({"action":"redact","type":"exact_text","value":"John Smith"})");
    const QString redactJohn = intentText(RedactionAction::redact, QStringLiteral("John Smith"));
    QTest::newRow("bare object") << john << redactJohn;
    QTest::newRow("fenced block tagged json") << "```json\n" + john + "\n```" << redactJohn;
    QTest::newRow("untagged fence with blanks") << "  ```\n  " + john + "  \n```  " << redactJohn;
    QTest::newRow("prose before and after") << "Sure! Here it is: " + john + " Hope this helps." << redactJohn;
    QTest::newRow("stray backticks") << "`" + john + "`" << redactJohn;
    QTest::newRow("brace in the value is no valid object")
        << R"({"action":"redact","type":"exact_text","value":"J{o}hn"})" << kNone;
    // The outer object is valid JSON, but the part that gets read is the inner {"category":"ssn"},
    // which is no intent.
    QTest::newRow("nested object: the inner one, without a type")
        << R"({"action":"redact","type":"pattern","args":{"category":"ssn"}})" << kNone;
    // An action other than the exact words "reveal" and "none" redacts, so a misspelt or missing
    // action hides text and does not uncover it.
    QTest::newRow("action compared case-sensitively: REVEAL")
        << R"({"action":"REVEAL","type":"exact_text","value":"Maria"})"
        << intentText(RedactionAction::redact, QStringLiteral("Maria"));
    QTest::newRow("action compared case-sensitively: Reveal")
        << R"({"action":"Reveal","type":"exact_text","value":"Maria"})"
        << intentText(RedactionAction::redact, QStringLiteral("Maria"));
    QTest::newRow("reveal") << R"({"action":"reveal","type":"exact_text","value":"Maria"})"
                            << intentText(RedactionAction::reveal, QStringLiteral("Maria"));
    QTest::newRow("missing action redacts") << R"({"type":"exact_text","value":"Maria"})"
                                            << intentText(RedactionAction::redact, QStringLiteral("Maria"));
    // "Policy_Number" becomes "policy_number" and then the target "policy" with the label flag set
    // and no entity type.
    QTest::newRow("category lower-cased to a labelled field")
        << R"({"action":"redact","type":"pattern","category":"Policy_Number"})"
        << intentText(RedactionAction::redact, QStringLiteral("policy"), std::nullopt, true);
    QTest::newRow("reference number is a labelled field")
        << R"({"action":"reveal","type":"pattern","category":"reference_number"})"
        << intentText(RedactionAction::reveal, QStringLiteral("reference"), std::nullopt, true);
    // The lower-cased category is both the target and the key to the entity type, so "SSN" gives
    // target "ssn" with that type.
    QTest::newRow("type category") << R"({"action":"redact","type":"pattern","category":"SSN"})"
                                   << intentText(RedactionAction::redact, QStringLiteral("ssn"), entity_type::ssn);
    QTest::newRow("dob is not date") << R"({"action":"redact","type":"pattern","category":"dob"})"
                                     << intentText(RedactionAction::redact, QStringLiteral("dob"), entity_type::dob);
    // With neither a type nor the label flag, the word "passport" itself is what gets searched
    // for.
    QTest::newRow("unknown category is its own exact text")
        << R"({"action":"redact","type":"pattern","category":"passport"})"
        << intentText(RedactionAction::redact, QStringLiteral("passport"));
    // Models may leave out the quotes, so numbers and booleans are turned into text and not
    // refused.
    QTest::newRow("number value as exact text") << R"({"action":"redact","type":"exact_text","value":12345})"
                                                << intentText(RedactionAction::redact, QStringLiteral("12345"));
    QTest::newRow("boolean value as exact text") << R"({"action":"redact","type":"exact_text","value":true})"
                                                 << intentText(RedactionAction::redact, QStringLiteral("true"));
    QTest::newRow("action none") << R"({"action":"none","type":"exact_text","value":"x"})" << kNone;
    QTest::newRow("type question") << R"({"action":"redact","type":"question"})" << kNone;
    // Empty and null values both read as empty text, and an empty target gives no intent.
    QTest::newRow("empty value") << R"({"action":"redact","type":"exact_text","value":""})" << kNone;
    QTest::newRow("null value") << R"({"action":"redact","type":"exact_text","value":null})" << kNone;
    QTest::newRow("empty category would match every word boundary")
        << R"({"action":"redact","type":"pattern","category":""})" << kNone;
    QTest::newRow("missing category") << R"({"action":"redact","type":"pattern"})" << kNone;
    QTest::newRow("unknown type") << R"({"action":"redact","type":"regex","value":"x"})" << kNone;
    // From here on the answer holds no usable JSON object, and the parser has to return nothing.
    QTest::newRow("no object") << "I cannot help with that." << kNone;
    QTest::newRow("not valid JSON") << "{action: redact}" << kNone;
    QTest::newRow("empty answer") << "" << kNone;
}

void CopilotIntentServiceTest::parsesTheModelsAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    // The parser is static, so these rows need no model and no event loop.
    QCOMPARE(shown(CopilotIntentService::_parseLlmJson(answer)), expected);
}

void CopilotIntentServiceTest::jsonValuesReadAsText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer without a fraction") << "12345" << "12345";
    QTest::newRow("negative integer") << "-7" << "-7";
    QTest::newRow("integral real") << "12.0" << "12";
    QTest::newRow("fraction") << "1.5" << "1.5";
    // The input is 2^53 + 1, which a double cannot hold. It lies halfway between ...992 and ...994
    // and rounds to the even neighbour ...992, so the expected text shows that numbers are read as
    // doubles.
    QTest::newRow("2^53 in the shortest round-trip form") << "9007199254740993" << "9007199254740992";
    // Exponents are written with at least two digits, so e-7 comes out as e-07.
    QTest::newRow("tiny fraction") << "1.5e-7" << "1.5e-07";
    QTest::newRow("large exponent") << "1e21" << "1e+21";
    QTest::newRow("true") << "true" << "true";
    QTest::newRow("false") << "false" << "false";
    QTest::newRow("null is empty") << "null" << "";
    QTest::newRow("array as compact JSON") << R"([1, "a", null])" << R"([1,"a",null])";
    QTest::newRow("object as compact JSON") << R"({"a": 1})" << R"({"a":1})";
}

void CopilotIntentServiceTest::jsonValuesReadAsText()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    // QJsonDocument parses just objects and arrays at the top level, so a bare value such as 12345
    // has to be wrapped in an object first.
    const QJsonDocument doc = QJsonDocument::fromJson(("{\"v\":" + json + "}").toUtf8());
    // Without this check a mistyped row would yield an undefined value, which reads as empty text
    // and could pass for null.
    QVERIFY(doc.isObject());
    QCOMPARE(CopilotIntentService::_textOf(doc.object().value(QLatin1String("v"))), text);
    // A missing key reads as empty text, the same as null.
    QCOMPARE(CopilotIntentService::_textOf(QJsonObject().value(QLatin1String("missing"))), QString());
}

void CopilotIntentServiceTest::instructionIsExact()
{
    const QString &instruction = copilotIntentInstruction();
    // Changing the wording of the instruction means updating these figures and the digest with it.
    // The size and counts come first because their failure says more than a differing hash.
    QCOMPARE(instruction.size(), 1443);
    // 24 line breaks separate 25 lines; the next check rules out a trailing break, which would
    // upset this sum.
    QCOMPARE(instruction.count(QLatin1Char('\n')) + 1, 25);
    QVERIFY(!instruction.endsWith(QLatin1Char('\n')));
    QCOMPARE(instruction.count(QChar(0x2192)), 7);
    // The digest covers the UTF-8 bytes, whereas the size above counts UTF-16 units; an arrow is
    // three of the former and one of the latter.
    QCOMPARE(QCryptographicHash::hash(instruction.toUtf8(), QCryptographicHash::Sha256).toHex(),
             QByteArray("c0debfc72ce58ede22beb8d19f24a6e6dbd0250a7aff454acc778d4035c4fb18"));
}

void CopilotIntentServiceTest::patternsAreValid()
{
    // An invalid QRegularExpression matches nothing, so a broken pattern would otherwise show up
    // merely as answers that give no intent.
    QVERIFY(CopilotIntentService::_jsonObjectRegex().isValid());
    QVERIFY(CopilotIntentService::_markdownFenceRegex().isValid());
    // ECMAScript's \s: a no-break space after the fence tag is white space too.
    const QRegularExpressionMatch fence =
        CopilotIntentService::_markdownFenceRegex().match(QStringLiteral("```json\u00A0{\"a\":1}\n```"));
    QVERIFY(fence.hasMatch());
    // The capture leaves out both the no-break space before the object and the line break after
    // it.
    QCOMPARE(fence.captured(1), QStringLiteral("{\"a\":1}"));
}

void CopilotIntentServiceTest::notReadyMakesNoModelCall()
{
    intent_test::Model model; // never started
    CopilotIntentService router(*model.service);
    QCOMPARE(shown(test::await(router.parseWithLlm(QStringLiteral("hide the emails")))), kNone);
    QVERIFY(model.runtime->builds.empty());
    QVERIFY(model.runtime->chats.empty());
    // Not being ready is no failure: model use stays on, so a later call can succeed once the
    // model has started.
    QVERIFY(!model.service->inferenceDisabled());
}

void CopilotIntentServiceTest::asksWithTheRoutersOptions()
{
    RouterRig rig(300);
    // The outer blanks and the line break are deliberate: the message must reach the model exactly
    // as typed.
    const QString message = QStringLiteral("  can you hide the emails?\n");
    QCOMPARE(shown(rig.route(message)), intentText(RedactionAction::redact, QStringLiteral("email"), entity_type::email));
    QCOMPARE(rig.model.runtime->chats.size(), std::size_t(1));
    const auto &chat = rig.model.runtime->chats.front();
    QCOMPARE(chat.message, message);
    QCOMPARE(chat.options.maxOutputTokens, 128);
    // A single candidate token at each step leaves nothing to chance, so the same message gets the
    // same answer and no seed is needed.
    QCOMPARE(chat.options.topK, 1);
    QCOMPARE(chat.options.temperature, 0.0);
    QVERIFY(!chat.options.seed);
    QCOMPARE(chat.options.systemInstruction, copilotIntentInstruction());
    // 300 message tokens plus 128 for the reply make 428, too many for 256 but within 512.
    QCOMPARE(chat.maxTokens, 512);
}

void CopilotIntentServiceTest::contextFitsMessageAndReply_data()
{
    QTest::addColumn<int>("tokens");
    QTest::addColumn<int>("limit"); // 0: no generation
    // The context must hold the message plus 128 reply tokens. 128 + 128 is exactly 256, while 129
    // + 128 = 257 moves up to 512; likewise 1920 + 128 fills 2048 and 1921 overshoots it by one.
    QTest::newRow("128 fits the smallest context") << 128 << 256;
    QTest::newRow("129 leaves too little room in 256") << 129 << 512;
    QTest::newRow("384 exactly fills 512") << 384 << 512;
    QTest::newRow("1920 fills the load limit") << 1920 << 2048;
    QTest::newRow("1921 fits no context") << 1921 << 0;
}

void CopilotIntentServiceTest::contextFitsMessageAndReply()
{
    QFETCH(int, tokens);
    QFETCH(int, limit);
    RouterRig rig(tokens);
    const std::optional<RedactionIntent> intent = rig.route(QStringLiteral("hide the emails"));
    // Checked before the branch because it holds for both outcomes: a message that is too long
    // yields no intent but does not switch model use off.
    QVERIFY(!rig.model.service->inferenceDisabled());
    if (limit == 0) {
        QVERIFY(!intent);
        QVERIFY(rig.model.runtime->chats.empty());
        QCOMPARE(rig.model.runtime->builds, std::vector<int>{2048}); // only the start-up load
        return;
    }
    QVERIFY(intent);
    QCOMPARE(rig.model.runtime->chats.size(), std::size_t(1));
    QCOMPARE(rig.model.runtime->chats.front().maxTokens, limit);
    // The helper must agree with the context the chat really ran in.
    QCOMPARE(CopilotIntentService::_contextLimitFor(tokens).value_or(0), limit);
}

void CopilotIntentServiceTest::countsOnTheHeldModelWithoutASwitch()
{
    RouterRig rig(300);
    // Two routes in a row should cost one switch. Were the tokens counted on a context of their
    // own, extra builds would appear in the list.
    QVERIFY(rig.route(QStringLiteral("hide the emails")));
    QVERIFY(rig.route(QStringLiteral("hide the phones")));
    // One switch to the router's context; the second call finds it held.
    QCOMPARE(rig.model.runtime->builds, (std::vector<int>{2048, 512}));
    (void)test::await(rig.model.service->extractNames(QStringLiteral("John Smith")));
    QVERIFY(rig.route(QStringLiteral("hide the emails")));
    // Start-up gives 2048 and the first two routes share 512; extracting names goes back to 2048,
    // so the last route has to switch to 512 again.
    QCOMPARE(rig.model.runtime->builds, (std::vector<int>{2048, 512, 2048, 512}));
}

void CopilotIntentServiceTest::failedCallSwitchesModelUseOff_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::newRow("runtime fails") << false;
    QTest::newRow("model hangs past 20 s") << true;
}

void CopilotIntentServiceTest::failedCallSwitchesModelUseOff()
{
    QFETCH(bool, hangs);
    RouterRig rig(300);
    // Replaces the rig's usual answer. When hanging, the reply is valid but due after 21 s, one
    // second past the limit, so the time limit alone can make the call fail.
    rig.model.runtime->responder = [hangs](const QString &, const ChatOptions &) {
        ScriptedModelRuntime::Reply reply;
        reply.text = QStringLiteral(R"({"action":"redact","type":"exact_text","value":"x"})");
        if (hangs)
            reply.after = 21s;
        else
            reply.error.emplace(QStringLiteral("chat failed"));
        return reply;
    };
    // The spy has to exist before the call starts, or it would miss the signal sent on failure.
    QSignalSpy changed(rig.model.service.get(), &AiService::changed);

    // The outer optional tells whether the call has finished, the inner one whether it found an
    // intent.
    std::optional<std::optional<RedactionIntent>> outcome;
    // The lambda captures nothing and takes references as parameters, because a coroutine keeps
    // its parameters in its frame while captures stay in the lambda object.
    auto run = [](CopilotIntentService &router, std::optional<std::optional<RedactionIntent>> &out) -> QCoro::Task<> {
        QCoro::Task<std::optional<RedactionIntent>> routing = router.parseWithLlm(QStringLiteral("hide x"));
        out = co_await std::move(routing);
    };
    // Started without waiting, because the hanging case needs the scripted clock moved forward
    // while the call is still pending.
    QCoro::Task<> task = run(rig.router, outcome);
    pump();
    if (hangs) {
        // Still pending before the clock moves, which shows that the time limit ends the call and
        // nothing earlier does.
        QVERIFY(!outcome);
        rig.model.delay.advance(20s);
        pump();
    }
    QTRY_VERIFY(outcome.has_value());
    QVERIFY(!outcome->has_value());
    QVERIFY(rig.model.service->inferenceDisabled());
    QVERIFY(changed.count() >= 1);

    // Counts are taken after the failure, so any later chat or build would show as a difference.
    const std::size_t chats = rig.model.runtime->chats.size();
    const std::vector<int> builds = rig.model.runtime->builds;
    QVERIFY(!rig.route(QStringLiteral("hide x")));
    // The switch sits in the shared service, so extracting names stops as well, not just routing.
    QVERIFY(test::await(rig.model.service->extractNames(QStringLiteral("John Smith"))).isEmpty());
    QCOMPARE(rig.model.runtime->chats.size(), chats);
    QCOMPARE(rig.model.runtime->builds, builds);
}
