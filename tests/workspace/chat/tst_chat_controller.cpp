/*
 * Checks the chat controller without a window, from sorting a line into question or command up to
 * whole conversations. The first tests call its static helpers directly and compare them with
 * tables and fixed texts. The later ones send lines through a ChatRig, where a line is tried as a
 * direct command, then, with a document open and no question recognised, by the router, and is
 * otherwise answered by the model or a fixed text. They compare the conversation after every
 * update, so a missing, extra or reordered step fails even when the final answer is right.
 */
#include "tst_chat_controller.h"

#include "chat_fakes.h"
#include "expected_texts.h"
#include "services/ecma_regex.h"
#include "services/entity_kinds.h"
#include "workspace/chat/copilot_chat_texts.h"

#include <QTest>

using namespace quendral;
using namespace chattest;
using namespace std::chrono_literals;

// Lets the model replies travel as a test column, since addColumn and QFETCH pass values by their
// meta type.
Q_DECLARE_METATYPE(std::optional<QString>)

using Chat = CopilotChatController;

// An invalid QRegularExpression matches nothing and raises no error, so a typo in a pattern would
// otherwise just look like a line that is no command.
void ChatControllerTest::patternsAreValid()
{
    for (const QRegularExpression *pattern : {&Chat::_strongRedactVerb(), &Chat::_weakVerbWithTarget(),
                                              &Chat::_weakVerbWithName(), &Chat::_questionStart(),
                                              &Chat::_conditionalCommandStart()})
        QVERIFY2(pattern->isValid(), qPrintable(pattern->pattern()));
}

// The rows fix which sign wins when a line carries several. "Can you hide the phone numbers?" is
// no question, because a weak verb with a category outranks the question mark, whereas "could you
// hide john smith" is one, because a name after a weak verb is known by its capitals. Lines that
// are no question can go on to the router, so a changed row also changes routing.
void ChatControllerTest::questionTest_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("question");
    QTest::newRow("weak verb and category beat the question mark") << "Can you hide the phone numbers?" << false;
    QTest::newRow("plain question") << "Is my data safe?" << true;
    QTest::newRow("weak verb and two capitalised words") << "Could you hide John Smith" << false;
    QTest::newRow("lower-case name is no name") << "could you hide john smith" << true;
    QTest::newRow("quoted text after a weak verb, question mark") << "Can you hide \"John Smith\"?" << false;
    QTest::newRow("quoted text after a weak verb") << "please hide \"John Smith\"" << false;
    QTest::newRow("strong verb beats the question mark") << "Redact the header?" << false;
    QTest::newRow("black out written as one word") << "blackout the names?" << false;
    QTest::newRow("redacted is not the verb") << "redacted?" << true;
    QTest::newRow("category word needs its boundary") << "hide my SSN" << false;
    QTest::newRow("tell me starts a question") << "tell me about exports" << true;
    QTest::newRow("whatever does not start with what") << "Whatever works" << false;
    QTest::newRow("accented name kept as given") << "Can you hide José Álvarez" << true;
    QTest::newRow("blanks around are trimmed") << "  is it safe  " << true;
}

void ChatControllerTest::questionTest()
{
    QFETCH(QString, line);
    QFETCH(bool, question);
    QCOMPARE(Chat::_looksLikeQuestion(line), question);
}

// Ties the question patterns to the list of entity kinds: a new kind with a suggestion fails here
// until its words are recognised after a weak verb.
void ChatControllerTest::everyKindAfterAWeakVerbIsACommand()
{
    // What a chip asks for ("Redact all insurance IDs": "insurance IDs"), after a weak verb.
    static const QRegularExpression command = ecmaRegex(QStringLiteral("^Redact (?:all )?"));
    for (const EntityKind &kind : entityKinds()) {
        // A kind without a suggestion has no wording to test.
        if (kind.suggestion.isEmpty())
            continue;
        // "Redact all insurance IDs" leaves "insurance IDs", and "Redact card numbers", which has
        // no "all", leaves "card numbers".
        const QString what = QString(kind.suggestion).remove(command);
        QVERIFY2(!Chat::_looksLikeQuestion(QStringLiteral("Can you hide the ") + what + u'?'), qPrintable(what));
        // The second form is in lower case and has no question mark, so the category must be
        // recognised whatever its case, and the opening "could you" must not make it a question.
        QVERIFY2(!Chat::_looksLikeQuestion(QStringLiteral("could you scrub ") + what.toLower()), qPrintable(what));
    }
}

// The list comparison covers order, length and exact wording, so a new suggestion has to be
// entered here at its place.
void ChatControllerTest::suggestionsInTheirOrder()
{
    QCOMPARE(chat_text::suggestions(),
             (QStringList{"Redact all PII", "Redact all names", "Redact all SSNs", "Redact all phone numbers",
                          "Redact all emails", "Redact all addresses", "Redact all DOBs", "Redact all EINs",
                          "Redact all MRNs", "Redact all insurance IDs", "Redact card numbers", "Redact passports",
                          "Redact all account numbers", "Redact all driver's license numbers"}));
}

// Most of these lines contain words of more than one topic, and the expected number says which
// topic wins. Matching goes by parts of words: "username" counts as "name" and "button" as "but".
// Adding a keyword to a rule can therefore capture lines that belong to another one, which is what
// these rows are there to show.
void ChatControllerTest::fixedAnswers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("rule");
    QTest::newRow("1 conditional command") << "Redact everything except the header" << 1;
    QTest::newRow("1 leading blanks and another verb") << "  hide all names but keep John" << 1;
    QTest::newRow("1 blackout with unless") << "Blackout all dates unless signed" << 1;
    QTest::newRow("1 but inside button") << "Redact the button" << 1;
    // The conditional rule needs the verb at the start of the line. "Please" stands before it
    // here, so "names" decides instead, despite the "except".
    QTest::newRow("conditional words without a leading verb are rule 4") << "Please redact all names except John" << 4;
    QTest::newRow("2 how to redact a name beats rule 4") << "How do I redact a name?" << 2;
    QTest::newRow("2 show holds how") << "Show what you hide" << 2;
    QTest::newRow("3 how to use") << "How do I use this?" << 3;
    QTest::newRow("3 because holds use") << "How come, because I am lost" << 3;
    QTest::newRow("4 username holds name") << "My username is specific" << 4;
    QTest::newRow("5 hipaa") << "Is this HIPAA compliant?" << 5;
    QTest::newRow("6 gdpr") << "gdpr?" << 6;
    QTest::newRow("7 formats") << "What formats work?" << 7;
    QTest::newRow("8 what can") << "What can you find?" << 8;
    QTest::newRow("9 data") << "Is my data safe?" << 9;
    // "files" would also suit the answer on file formats, but a question about uploading has to
    // get the one on privacy.
    QTest::newRow("9 upload beats file") << "Does Quendral upload my files?" << 9;
    QTest::newRow("9 uploaded anywhere") << "Is my document uploaded anywhere?" << 9;
    QTest::newRow("9 cloud") << "Do my PDFs go to the cloud?" << 9;
    QTest::newRow("9 servers") << "Are pages sent to your servers?" << 9;
    QTest::newRow("9 internet") << "Does it need the internet?" << 9;
    QTest::newRow("10 fax") << "Can I fax it?" << 10;
    QTest::newRow("11 undo") << "undo that" << 11;
    QTest::newRow("reveal with export is rule 12") << "reveal and export" << 12;
    QTest::newRow("12 save") << "where do I save" << 12;
    QTest::newRow("13 draw") << "draw a box" << 13;
    QTest::newRow("14 ocr") << "what does ocr mean" << 14;
    QTest::newRow("15 greeting") << "Hello there" << 15;
}

void ChatControllerTest::fixedAnswers()
{
    QFETCH(QString, line);
    QFETCH(int, rule);
    // Rules count from 1 and the list from 0, so rule 15 reads index 14.
    QCOMPARE(Chat::_fallbackResponse(line), kAnswers.at(rule - 1));
}

void ChatControllerTest::instructionAndOptions()
{
    QCOMPARE(Chat::_copilotInstruction(), kInstruction);
    // If the program's text and the expected copy were edited alike, the comparison above would
    // still pass; the length catches such an edit unless it keeps the size.
    QCOMPARE(Chat::_copilotInstruction().size(), 629);
    const ChatOptions options = Chat::answerOptions();
    QCOMPARE(options.maxOutputTokens, 512);
    QCOMPARE(options.topK, 5);
    QCOMPARE(options.temperature, 0.4);
    QVERIFY(!options.seed);
    QCOMPARE(options.systemInstruction, kInstruction);
}

// Built-in answers speak of this program on the desktop: no touch words, no camera, no fax
// control, no doubled words.
void ChatControllerTest::answersNameDesktopControls_data()
{
    QTest::addColumn<QString>("wrong");
    // The search is case-sensitive, hence both spellings of "tap". The blank behind it keeps
    // longer words such as "tape" from matching.
    for (const char *wrong : {"Tap ", "tap ", "camera", "Scan Document", "Tap Fax", "Fax in the toolbar", "Transmit", "The The",
                              "the The"})
        QTest::newRow(wrong) << QString::fromUtf8(wrong);
}

void ChatControllerTest::answersNameDesktopControls()
{
    QFETCH(QString, wrong);
    // Searches the program's own texts, not the expected copies, and includes the model's
    // instruction because the model may repeat its wording to the user.
    for (const QString &text : chat_text::fixedAnswers() + QStringList{Chat::_copilotInstruction()})
        QVERIFY2(!text.contains(wrong), qPrintable(text));
}

void ChatControllerTest::blankLineChangesNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    // QString::trimmed() also strips the no-break space, so a line of nothing else counts as
    // blank.
    QTest::newRow("tab, no-break space and line break") << "\t\u00A0\n";
}

void ChatControllerTest::blankLineChangesNothing()
{
    QFETCH(QString, line);
    ChatRig rig;
    // Filling the field first makes an unwanted clearing visible. The zero updates expected below
    // also mean that setting the input text must not itself signal a change.
    rig.chat->setInputText(line);
    rig.send(line);
    QCOMPARE(rig.updates, 0);
    QVERIFY(rig.chat->messages().isEmpty());
    QCOMPARE(rig.chat->inputText(), line);
    QVERIFY(rig.haptics.pulses.isEmpty());
}

void ChatControllerTest::ruleCommandShowsProgressThenReply()
{
    ChatRig rig;
    rig.engine->progressBefore = {QStringLiteral("Scanning page 1…")};
    rig.engine->progressAfter = {QStringLiteral("Scanning page 2…")};
    // Holds the run between its two progress texts. Without it the command would be finished when
    // send() returns, and the sending state could not be observed.
    rig.engine->gate = std::make_shared<Latch>();
    rig.chat->setInputText(QStringLiteral("  Redact all emails "));
    rig.send(QStringLiteral("  Redact all emails "));
    QCOMPARE(rig.chat->inputText(), QString());
    QCOMPARE(rig.haptics.pulses, QStringList{"light"});
    QVERIFY(rig.chat->isSending());
    QCOMPARE(rig.engine->intents.size(), 1);
    // The blanks around the line must be gone before parsing, as the fake parser wants "Redact "
    // at the very start.
    QCOMPARE(rig.engine->intents[0].target(), QStringLiteral("all emails"));

    rig.engine->gate->open();
    settle();
    // Progress texts replace the text of the one loading message, and the reply takes its place,
    // so the conversation never grows beyond two entries.
    const QList<QStringList> expected{
        {"U:Redact all emails"},
        {"U:Redact all emails", "L:"},
        {"U:Redact all emails", "L:Scanning page 1…"},
        {"U:Redact all emails", "L:Scanning page 2…"},
        {"U:Redact all emails", "A:Redacted 2 items."},
    };
    QCOMPARE(rig.snapshots, expected);
    QVERIFY2(rig.broken.isEmpty(), qPrintable(rig.broken.join(u',')));
    QVERIFY(!rig.chat->isSending());
    // A line the parser understands runs directly; the router is not asked.
    QVERIFY(rig.router->lines.isEmpty());
}

void ChatControllerTest::failingCommandEndsTheSend()
{
    // An exception from the engine has to end in a message and a cleared sending state. The second
    // command, on the same rig, proves that the chat still accepts input afterwards.
    ChatRig rig;
    rig.engine->fails = true;
    rig.send(QStringLiteral("Redact all emails"));
    QCOMPARE(rig.shown(), (QStringList{"U:Redact all emails", "A:I encountered an error. Please try again."}));
    QVERIFY(!rig.chat->isSending());

    rig.engine->fails = false;
    rig.send(QStringLiteral("Redact all SSNs"));
    QCOMPARE(rig.shown().last(), QStringLiteral("A:Redacted 2 items."));
    QVERIFY2(rig.broken.isEmpty(), qPrintable(rig.broken.join(u',')));
}

void ChatControllerTest::routing_data()
{
    QTest::addColumn<QString>("line");
    // `document` says whether one is open, `routed` whether the router must be asked, and `rule`
    // which fixed answer follows when no command is found.
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<int>("rule");
    QTest::newRow("weak verb and category reach the router") << "Can you hide the phone numbers?" << true << true << 15;
    QTest::newRow("question is answered at once") << "Is my data safe?" << true << false << 9;
    QTest::newRow("capitalised name reaches the router") << "Could you hide John Smith" << true << true << 15;
    QTest::newRow("lower-case name is a question") << "could you hide john smith" << true << false << 15;
    QTest::newRow("quoted text reaches the router") << "please hide \"John Smith\"" << true << true << 15;
    QTest::newRow("no document, no router") << "hello" << false << false << 15;
    QTest::newRow("statement with a document is routed") << "hello" << true << true << 15;
}

void ChatControllerTest::routing()
{
    QFETCH(QString, line);
    QFETCH(bool, document);
    QFETCH(bool, routed);
    QFETCH(int, rule);
    ChatRig rig;
    rig.engine->document = document;
    rig.send(line);
    // The router's fake answer is empty here, so even a routed line ends in a fixed text and the
    // engine stays unused. The model is not loaded and gives no answer either.
    QCOMPARE(rig.router->lines, routed ? QStringList{line} : QStringList{});
    QVERIFY(rig.engine->intents.isEmpty());
    // The dots stay from the router's question to the answer: three updates, no gap.
    const QList<QStringList> expected{{"U:" + line}, {"U:" + line, "L:"}, {"U:" + line, "A:" + kAnswers[rule - 1]}};
    QCOMPARE(rig.snapshots, expected);
    QVERIFY(!rig.chat->isSending());
}

void ChatControllerTest::routedCommandRunsOnTheEngine()
{
    ChatRig rig;
    const RedactionIntent intent(RedactionAction::redact, QStringLiteral("John Smith"));
    rig.router->answer = intent;
    rig.engine->progressBefore = {QStringLiteral("Matching…")};
    rig.send(QStringLiteral("Could you hide John Smith"));
    QCOMPARE(rig.engine->intents, QList<RedactionIntent>{intent});
    // The loading message put up for the router's question is used again for the engine's
    // progress. A removal or a second one in between would show up as an extra snapshot.
    const QList<QStringList> expected{{"U:Could you hide John Smith"},
                                      {"U:Could you hide John Smith", "L:"},
                                      {"U:Could you hide John Smith", "L:Matching…"},
                                      {"U:Could you hide John Smith", "A:Redacted 2 items."}};
    QCOMPARE(rig.snapshots, expected);

    // A broken router counts as "no command".
    rig.router->fails = true;
    // The router still holds the earlier command, but it throws before returning it, so the
    // general answer must appear and not the engine's reply.
    rig.send(QStringLiteral("hello"));
    QCOMPARE(rig.shown().last(), "A:" + kAnswers[14]);
    QVERIFY2(rig.broken.isEmpty(), qPrintable(rig.broken.join(u',')));
}

void ChatControllerTest::loadingModelIsAwaited_data()
{
    QTest::addColumn<int>("readyAfter"); // waits until the model is ready; -1 never
    QTest::addColumn<int>("waits");
    // The wait is made of 500 ms steps and given up after 15 s: 15000 / 500 = 30.
    QTest::newRow("still loading after 15 s: 30 waits") << -1 << 30;
    QTest::newRow("ready after three waits") << 3 << 3;
}

void ChatControllerTest::loadingModelIsAwaited()
{
    QFETCH(int, readyAfter);
    QFETCH(int, waits);
    ChatRig rig;
    rig.model->status = EngineStatus::loading;
    rig.send(QStringLiteral("hello"));
    for (int i = 0; i < waits; ++i) {
        // Exactly one timer at a time, and the router is not asked before the waiting ends.
        QCOMPARE(rig.delay.pending(), std::size_t(1));
        QVERIFY(rig.router->lines.isEmpty());
        QCOMPARE(rig.shown(), (QStringList{"U:hello", "L:"}));
        // The status changes before the clock moves, so the check after that wait sees it. With
        // readyAfter 3 this happens at i = 2, and the waiting ends at 1500 ms.
        if (i + 1 == readyAfter)
            rig.model->status = EngineStatus::ready;
        rig.delay.advance(500ms);
        settle();
    }
    QCOMPARE(rig.delay.now(), std::chrono::milliseconds(500 * waits));
    QCOMPARE(rig.router->lines, QStringList{"hello"});
    QCOMPARE(rig.delay.pending(), std::size_t(0));
    // Only the status turned ready; isReady() stays false in this fake, so both rows end in the
    // fixed answer and not in a model reply.
    QCOMPARE(rig.shown().last(), "A:" + kAnswers[14]);
}

void ChatControllerTest::modelAnswer_data()
{
    QTest::addColumn<std::optional<QString>>("reply");
    QTest::addColumn<QString>("answer");
    QTest::newRow("text is trimmed") << std::optional<QString>("  Hi, I can help. \n") << "Hi, I can help.";
    // A missing reply gets an apology, while one of blanks only, in the next row, is shown as an
    // empty message.
    QTest::newRow("not text") << std::optional<QString>() << "I wasn't able to generate a response.";
    QTest::newRow("empty after trimming") << std::optional<QString>(" \n ") << "";
    // The final backslash-n vanishes from the expected answer, so the replacement has to come
    // before the trimming. The other way round, a line break would remain at the end.
    QTest::newRow("literal backslash-n becomes a line break") << std::optional<QString>("One\\nTwo\\n") << "One\nTwo";
    QTest::newRow("markup stays literal") << std::optional<QString>("<b>x</b> &amp;") << "<b>x</b> &amp;";
}

void ChatControllerTest::modelAnswer()
{
    QFETCH(std::optional<QString>, reply);
    QFETCH(QString, answer);
    ChatRig rig;
    // With a document open, "Hello There" would be put to the router first.
    rig.engine->document = false;
    rig.model->status = EngineStatus::ready;
    rig.model->ready = true;
    rig.model->reply = reply;
    rig.send(QStringLiteral("  Hello There  "));
    QCOMPARE(rig.shown(), (QStringList{"U:Hello There", "A:" + answer}));
    QCOMPARE(rig.model->calls.size(), 1);
    const FakeModel::Call &call = rig.model->calls[0];
    QCOMPARE(call.tokenLimit, 2048);
    // The model gets the trimmed line with its capitals kept.
    QCOMPARE(call.message, QStringLiteral("Hello There"));
    QCOMPARE(call.timeout, std::chrono::milliseconds(30000));
    QCOMPARE(call.options.maxOutputTokens, 512);
    QCOMPARE(call.options.systemInstruction, kInstruction);
    // A fixed topic never asks the model.
    rig.send(QStringLiteral("Is my data safe?"));
    // The count stays at 1 although the model is still ready, because the question matches a fixed
    // topic.
    QCOMPARE(rig.model->calls.size(), 1);
}

// The failure clears the fake's `ready` flag, so the second line must get its fixed answer without
// another call, leaving the count at 1. `fails` stays set, so a second attempt would fail too and
// be counted.
void ChatControllerTest::modelFailureFallsBackForTheRun()
{
    ChatRig rig;
    rig.engine->document = false;
    rig.model->status = EngineStatus::ready;
    rig.model->ready = true;
    rig.model->fails = true;
    rig.send(QStringLiteral("Hello"));
    QCOMPARE(rig.shown().last(), "A:" + kAnswers[14]);
    rig.send(QStringLiteral("Good morning"));
    QCOMPARE(rig.shown().last(), "A:" + kAnswers[14]);
    QCOMPARE(rig.model->calls.size(), 1);
    QVERIFY(!rig.chat->isSending());
}

// Destroys the controller while the engine waits at its gate. The run still completes, and its
// late progress text and reply arrive with no controller left to show them.
void ChatControllerTest::closedSheetDuringRunTouchesNothing()
{
    ChatRig rig;
    rig.engine->gate = std::make_shared<Latch>();
    rig.engine->progressAfter = {QStringLiteral("late progress")};
    rig.send(QStringLiteral("Redact all emails"));
    const int updates = rig.updates;
    // Has to come before the gate opens; otherwise the run would end normally. From here on the
    // rig's shown() must not be called, since it reads the destroyed controller.
    rig.chat.reset();
    rig.engine->gate->open();
    settle();
    QCOMPARE(rig.engine->finished, 1);
    QCOMPARE(rig.updates, updates);
}

void ChatControllerTest::closedSheetDuringWaitStops()
{
    ChatRig rig;
    rig.model->status = EngineStatus::loading;
    rig.send(QStringLiteral("hello"));
    rig.delay.advance(1000ms);
    rig.chat.reset();
    // Goes well past the 15 s limit, so a send that had survived its controller would reach the
    // router by now. No pending timer means that it did not start another wait either.
    rig.delay.advance(20000ms);
    settle();
    QVERIFY(rig.router->lines.isEmpty());
    QCOMPARE(rig.delay.pending(), std::size_t(0));
}
