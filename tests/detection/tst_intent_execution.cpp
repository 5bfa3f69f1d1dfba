/*
 * Runs redaction intents through CopilotBridge::executeIntent and checks the reply, the bars on
 * the canvases, the exported rectangles and the store against one another. A typical test builds
 * an IntentDoc, which has canvases, or a RecordedDoc, which logs the calls made for each page, and
 * then awaits one command after another. Other tests start a command on a HeldDelay and release
 * its pauses one by one, so that they can send a second command, reset the bridge or destroy it in
 * between. The expected counts follow from the words put on the pages, so a changed page text
 * changes the expected replies.
 */
#include "tst_intent_execution.h"

#include "detection/reply_texts.h"
#include "intent_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using namespace intent_test;

namespace {

// Two pages whose toggles are recorded rather than run.
struct RecordedDoc {
    // Members are initialised from the top, and the bridge takes its pointer from model.service,
    // so the model has to be declared first. Destruction runs in reverse, so the bridge goes
    // before the service.
    Model model;
    SpyBridge bridge{model.service.get()};

    explicit RecordedDoc(const QStringList &texts = {QStringLiteral("Acme Corp one"), QStringLiteral("Acme Corp two")})
    {
        // Both lists get one entry per text, in the order of texts, so entry i of all three
        // describes page i when they are joined.
        QList<QList<OcrElement>> words;
        QList<QList<OcrElement>> lines;
        for (const QString &text : texts) {
            const OcrPageBuilder page = linesPage({text});
            words.append(page.words);
            lines.append(page.lines);
        }
        bridge.setPages(test::pagesOf(texts, words, lines));
        // Two page indexes are recorded, so a caller with its own texts passes two of them, as
        // foundHint does with a second page that has no hit.
        bridge.recordedPages = {0, 1};
        bridge.recordPlacements();
    }
    // The calls of page 0 in the order they were made; an empty list means that the command asked
    // nothing of the page.
    const QStringList &first() { return bridge.pageCalls[0]; }
    const QStringList &second() { return bridge.pageCalls[1]; }
};

} // namespace

// Qt Test runs this once before the first test, so the precision style holds for all tests below,
// which compare bars with the rectangles of single words.
void IntentExecutionTest::initTestCase()
{
    useTestPreferences();
    setStyle(RedactionStyle::precision);
}

// The numbers vary independently: count goes into the header, matched is the number of texts to
// list, and total differs from count in one row. There, count 1 with total 0 and no texts gives
// the bare header, while count 8 with total 8 and no texts gives the header and the closing line.
void IntentExecutionTest::confirmation_data()
{
    // The enum travels as int, a type that Qt Test stores without registration, and is cast back
    // in the test.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("type"); // empty: an exact-text command
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("matched"); // texts t1, t2, ...
    QTest::addColumn<QString>("expected");

    const int redact = int(RedactionAction::redact);
    const int reveal = int(RedactionAction::reveal);
    const int review = int(RedactionAction::review);
    // Each entry brings its own leading line break, so the block can be joined straight to a
    // header, and a further line or kBlackBars straight to the block.
    const QString six = QStringLiteral("\n• t1\n• t2\n• t3\n• t4\n• t5\n• t6");

    // With a count of 0 the reply names the type if there is one and otherwise quotes the target:
    // type SSN gives SSN, no type with Acme Corp gives the name in quotes.
    QTest::newRow("redact, none found, type") << redact << "SSN" << "ssn" << 0 << 0 << 0
                                              << "I couldn't find any instances of SSN in the document.";
    QTest::newRow("redact, none found, quoted target")
        << redact << "" << "Acme Corp" << 0 << 0 << 0 << "I couldn't find any instances of \"Acme Corp\" in the document.";
    QTest::newRow("reveal, none found") << reveal << "" << "Acme" << 0 << 0 << 0
                                        << "No matching redactions found for \"Acme\".";
    // Review shares the wording of reveal, which speaks of redactions and not of instances in the
    // document.
    QTest::newRow("review, none found, is no redaction") << review << "Email" << "email" << 0 << 0 << 0
                                                         << "No matching redactions found for Email.";
    QTest::newRow("one item has no plural") << redact << "Email" << "email" << 1 << 1 << 1
                                            << "Redacted 1 item (Email):\n• t1" + kBlackBars;
    QTest::newRow("exact text has no type in the header")
        << redact << "" << "Acme" << 1 << 1 << 1 << "Redacted 1 item:\n• t1" + kBlackBars;
    // Six texts are listed and the rest only counted: 8 - 6 = 2 more.
    QTest::newRow("eight items, six listed, two more")
        << redact << "Email" << "email" << 8 << 8 << 8 << "Redacted 8 items (Email):" + six + "\n• …and 2 more" + kBlackBars;
    // The remainder comes from the texts and not from the count. Here 8 items have 6 texts, so
    // nothing is left over; in the next row 8 items have 7 texts, which gives 7 - 6 = 1 more.
    QTest::newRow("exactly six texts, no more line")
        << redact << "InsuranceID" << "insurance" << 8 << 8 << 6 << "Redacted 8 items (InsuranceID):" + six + kBlackBars;
    QTest::newRow("seven texts, one more")
        << reveal << "Phone" << "phone" << 8 << 8 << 7 << "Revealed 8 items (Phone):" + six + "\n• …and 1 more" + kBlackBars;
    QTest::newRow("no texts, total 0: header only") << reveal << "" << "Acme" << 1 << 0 << 0 << "Revealed 1 item:";
    QTest::newRow("count without texts keeps the closing line")
        << redact << "SSN" << "ssn" << 8 << 8 << 0 << "Redacted 8 items (SSN):" + kBlackBars;
}

void IntentExecutionTest::confirmation()
{
    QFETCH(int, action);
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(int, count);
    QFETCH(int, total);
    QFETCH(int, matched);
    QFETCH(QString, expected);

    // Makes t1, t2 and so on up to matched, the names that the expected strings list; with matched
    // 0 the list stays empty.
    QStringList texts;
    for (int i = 1; i <= matched; ++i)
        texts.append(QStringLiteral("t%1").arg(i));
    // An empty cell has to become nullopt, because a type that is present but empty would not be
    // the same as no type.
    const RedactionIntent intent(RedactionAction(action), target,
                                 type.isEmpty() ? std::nullopt : std::optional<QString>(type));
    QCOMPARE(CopilotBridge::_buildConfirmation(intent, count, total, texts), expected);
}

void IntentExecutionTest::noDocument()
{
    Model model;
    CopilotBridge bridge(model.service.get());
    // The spy is attached before the first command, so its count of 0 at the end shows that the
    // bridge never became busy for an intent it turned away.
    QSignalSpy busy(&bridge, &CopilotBridge::busyChanged);
    // These intents take different routes once a document is open. The same reply to all five
    // shows that the check for a document comes before the choice of route.
    for (const RedactionIntent &intent :
         {redactText(QStringLiteral("Acme")), redactAll(), revealAll(), typed(RedactionAction::redact, entity_type::name),
          RedactionIntent(RedactionAction::review, QStringLiteral("Acme"))}) {
        const IntentResult result = test::await(bridge.executeIntent(intent));
        QCOMPARE(result.message, QStringLiteral("No document is open. Import or scan a document first."));
        QVERIFY(!result.target);
        QVERIFY(result.matchedTexts.isEmpty());
    }
    QCOMPARE(busy.count(), 0);
}

// The calls column lists the spied methods that must have run, in order; an empty list means that
// the command was handled without them. The reply is compared only by its start, so the list of
// texts after a header is left out of the check.
void IntentExecutionTest::dispatch_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("messageStart");

    const int redact = int(RedactionAction::redact);
    const int reveal = int(RedactionAction::reveal);
    QTest::newRow("review goes to the review")
        << int(RedactionAction::review) << "Jane Roe" << "" << QStringList{"review:Jane Roe"} << "reviewed";
    QTest::newRow("COLLISION_RESOLVE goes to the resolution")
        << redact << "Jane Roe" << "COLLISION_RESOLVE" << QStringList{"resolve:Jane Roe"} << "resolved Jane Roe";
    // No type is given here: the target alone equals a name in collisionPages. The comparison
    // respects case, as the next row with jane roe shows.
    QTest::newRow("a collision name in its own case is resolved")
        << redact << "Jane Roe" << "" << QStringList{"resolve:Jane Roe"} << "resolved Jane Roe";
    // The one occurrence of this two-word name counts as 2 items when it is redacted, while the
    // reveal hint in the next row counts it as 1 instance.
    QTest::newRow("a collision name in other case is a text search")
        << redact << "jane roe" << "" << QStringList{} << "Redacted 2 items:";
    QTest::newRow("a reveal of a collision name is no resolution")
        << reveal << "Jane Roe" << "" << QStringList{} << "Found 1 instance of \"Jane Roe\"";
    // The pass places nothing in this test, so the reply is the one for no hits, yet the collision
    // warning is still asked for.
    QTest::newRow("a name redaction runs the name pass")
        << redact << "names" << "Name" << QStringList{"name", "collisionWarning"}
        << "I couldn't find any instances of Name";
    QTest::newRow("a name reveal takes the generic path") << reveal << "names" << "Name" << QStringList{}
                                                          << "Found 1 instance of Name across all pages; it is not blacked out, so there is nothing to reveal.";
    // The name pass adds nothing, so the single item and its category come from the SSN on the
    // page.
    QTest::newRow("Redact all runs the name pass as its first step")
        << redact << "PII_ALL" << "PII_ALL" << QStringList{"name", "collisionWarning"} << "Redacted 1 item across 1 category:";
    // Nothing is blacked out in this new document, so there is no bar to take away although the
    // page holds an SSN.
    QTest::newRow("a reveal of everything reveals names without the pass")
        << reveal << "PII_ALL" << "PII_ALL" << QStringList{} << "No matching redactions found for PII_ALL.";
}

void IntentExecutionTest::dispatch()
{
    QFETCH(int, action);
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(QStringList, calls);
    QFETCH(QString, messageStart);

    // One name and one SSN on one page: the counts in the expected replies come from these two
    // lines.
    IntentDoc doc({linesPage({QStringLiteral("Jane Roe signed"), QStringLiteral("SSN 123-45-6789")})});
    // A pass that reports 0 keeps the replies independent of real name detection.
    doc.bridge.namePass = [](SpyBridge &, const CopilotBridge::NameProgressCallback &) { return 0; };
    // Without this entry the row that relies on the name alone, with no type, would not reach the
    // resolution.
    doc.bridge.passState().collisionPages.add(QStringLiteral("Jane Roe"), 0);

    const IntentResult result = doc.run(RedactionIntent(RedactionAction(action), target,
                                                        type.isEmpty() ? std::nullopt : std::optional<QString>(type)));
    QVERIFY2(result.message.startsWith(messageStart), qPrintable(result.message));
    QCOMPARE(doc.bridge.calls, calls);
    // After every route the canvas and the export must hold the same set, or a bar seen on the
    // screen could be missing from the exported document.
    QCOMPARE(doc.painted(0), doc.exported(0));
}

// The document starts with 3 bars, two on page 0 and one on page 1. One bar is removed and page 1
// is cleared, so 3 - 1 - 1 = 1 bar is left for the reveal to count.
void IntentExecutionTest::revealAllKeepsTheStore()
{
    IntentDoc doc({linesPage({QStringLiteral("SSN 123-45-6789 and 987-65-4321")}),
                   linesPage({QStringLiteral("SSN 111-22-3333")})});
    QVERIFY(doc.run(typed(RedactionAction::redact, entity_type::ssn)).message.startsWith("Redacted 3 items (SSN):"));
    // The rectangle is kept because the store is asked about the same one after the reveal.
    const PageRect removed = doc.wordRect(0, QStringLiteral("987-65-4321"));
    doc.canvases.at(0)->removeAiRect(removed);
    doc.clearPage(1);

    const IntentResult result = doc.run(revealAll());
    QCOMPARE(result.message, "Revealed 1 item across 1 category:\n• SSN: 1" + kBlackBars);
    // A command for everything leaves the target unset, while a typed command reports its type and
    // a text command its text.
    QVERIFY(!result.target);
    // No start-of-run reset: the removal, the cleared page and the unstarted state stay.
    QVERIFY(doc.bridge.store().isRemoved(0, removed));
    QCOMPARE(doc.bridge.store().clearedPages(), QSet<int>{1});
    QVERIFY(!doc.bridge.redactAllStarted());
    QVERIFY(doc.bridge.incompletePages().isEmpty());
    for (int p = 0; p < 2; ++p) {
        QVERIFY(doc.painted(p).isEmpty());
        QCOMPARE(doc.painted(p), doc.exported(p));
    }
}

void IntentExecutionTest::nameBranchAddsInferenceAndWarnings()
{
    IntentDoc doc({linesPage({QStringLiteral("Jane Roe signed"), QStringLiteral("Witness John Smith")})});
    QStringList order;
    doc.bridge.namePass = [&order](SpyBridge &bridge, const CopilotBridge::NameProgressCallback &) {
        order.append(QStringLiteral("pass"));
        // Only the first line is built again. Its word rectangles must agree with those of the
        // two-line page, because the checks at the end look up the category by the rectangle of
        // the document's own word.
        OcrPageBuilder page = linesPage({QStringLiteral("Jane Roe signed")});
        // The pass returns what placeFoundRects counts: two word rectangles go in, while the reply
        // speaks of 1 item.
        return bridge.placeFoundRects(0, {{page.word(QStringLiteral("Jane"))->rect, QStringLiteral("Jane")},
                                          {page.word(QStringLiteral("Roe"))->rect, QStringLiteral("Roe")}},
                                      QStringLiteral("names"));
    };
    const QString collision = QStringLiteral("-- Name collision detected --\n\"Jane Roe\" appears as both.\n");
    doc.bridge.collisionWarning = collision;

    const IntentResult result = doc.run(typed(RedactionAction::redact, entity_type::name));
    // The pass places two bars on one person and lists no texts; the collision text follows a
    // blank line.
    QCOMPARE(result.message, "Redacted 1 item (Name):" + kBlackBars + "\n\n" + collision);
    QCOMPARE(result.target, QStringLiteral("Name"));
    // The order is part of the check: the warning is requested after the pass has run.
    QCOMPARE(doc.bridge.calls, (QStringList{"name", "collisionWarning"}));
    QCOMPARE(doc.painted(0).size(), 2);
    QCOMPARE(doc.painted(0), doc.exported(0));
    // The stored category is the string handed to placeFoundRects, not the type Name of the
    // intent.
    QCOMPARE(doc.bridge.store().category(0, doc.wordRect(0, QStringLiteral("Jane"))), QStringLiteral("names"));
}

void IntentExecutionTest::labelIntent()
{
    IntentDoc doc({linesPage({QStringLiteral("Account No. 884-221"), QStringLiteral("Thank you")})});
    // The last argument marks the target as a field label, so the value next to it is blacked out
    // and the words Account No. stay readable.
    const IntentResult result = doc.run(RedactionIntent(RedactionAction::redact, QStringLiteral("account"), std::nullopt, true));
    QCOMPARE(result.message, "Redacted 1 item:\n• 884-221" + kBlackBars);
    QCOMPARE(doc.painted(0), QSet<PageRect>{doc.wordRect(0, QStringLiteral("884-221"))});
    QCOMPARE(doc.painted(0), doc.exported(0));
    // The intent carries no type, so this category has to come from the label that was found.
    QCOMPARE(doc.bridge.store().category(0, doc.wordRect(0, QStringLiteral("884-221"))), QStringLiteral("account_number"));
}

void IntentExecutionTest::addressRunsBothSearches()
{
    // "c/o" is found only by the label search, "Springfield, IL 62704" by the patterns too.
    const QStringList lines{QStringLiteral("Mailing Address:"), QStringLiteral("c/o Jane Roe"),
                            QStringLiteral("Springfield, IL 62704")};
    // The label search runs alone on a document of its own to give a baseline. On the second
    // document its bars would already be there when the full command starts.
    IntentDoc labelOnly({linesPage(lines)});
    MatchedTexts ignored;
    const int byLabel = labelOnly.bridge._createLabelAdHocRects(
        RedactionIntent(RedactionAction::redact, QStringLiteral("address"), std::nullopt, true), ignored);
    QVERIFY(byLabel > 0);

    IntentDoc doc({linesPage(lines)});
    const IntentResult result = doc.run(typed(RedactionAction::redact, entity_type::address));
    const qsizetype painted = doc.painted(0).size();
    // A rectangle found by both searches is in the set once, so the result is compared with a
    // lower bound and not with a sum.
    QVERIFY(painted >= byLabel);
    // The reply has to count distinct rectangles. The fixed plural is right because c/o and 62704,
    // checked below, already make two.
    QVERIFY2(result.message.startsWith(QStringLiteral("Redacted %1 items (Address):").arg(painted)),
             qPrintable(result.message));
    QVERIFY(doc.painted(0).contains(doc.wordRect(0, QStringLiteral("c/o"))));
    QVERIFY(doc.painted(0).contains(doc.wordRect(0, QStringLiteral("62704"))));
    QCOMPARE(doc.painted(0), doc.exported(0));
}

void IntentExecutionTest::pageLimitsOnlyTheToggles()
{
    RecordedDoc doc;
    // The page in a command counts from 1, so page 2 is index 1 here. Only that page gets the
    // toggle text:Acme, but both get add, and the reply counts 2 items.
    const IntentResult result = test::await(doc.bridge.executeIntent(redactText(QStringLiteral("Acme"), 2)));
    QCOMPARE(doc.first(), QStringList{"add"});
    QCOMPARE(doc.second(), (QStringList{"text:Acme", "add"}));
    QVERIFY2(result.message.startsWith(QStringLiteral("Redacted 2 items:")), qPrintable(result.message));
    // One blackout on each page: the limit has not kept page 0 from getting its bar.
    QCOMPARE(doc.bridge.store().blackouts(0).size(), 1);
    QCOMPARE(doc.bridge.store().blackouts(1).size(), 1);
}

// Empty and blank targets are tried both as text and as a label, since the flag sends them to
// different searches.
void IntentExecutionTest::blankTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("label");

    QTest::newRow("empty text would match every label") << "" << false;
    QTest::newRow("blank text") << " \t" << false;
    QTest::newRow("empty label") << "" << true;
    QTest::newRow("blank label") << "  " << true;
}

void IntentExecutionTest::blankTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, label);

    RecordedDoc doc;
    const IntentResult result =
        test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::redact, target, std::nullopt, label)));
    // The target is repeated unchanged, so a tab or blanks show up between the quotes.
    QCOMPARE(result.message, "I couldn't find any instances of \"" + target + "\" in the document.");
    QVERIFY(doc.first().isEmpty());
    QVERIFY(doc.second().isEmpty());
    QCOMPARE(doc.bridge.store().blackouts(0).size(), 0);
    // A flag left on here would make the bridge refuse the next command.
    QVERIFY(!doc.bridge.busy());
}

void IntentExecutionTest::foundHint()
{
    // Both hits are on one page, so the 2 in the reply counts occurrences and not pages. The
    // command says acme in lower case, so the search has to ignore case.
    RecordedDoc doc({QStringLiteral("Acme paid Acme"), QStringLiteral("nothing")});
    const IntentResult found =
        test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::reveal, QStringLiteral("acme"))));
    // The text is there with no bar over it: nothing to reveal, and nothing to do on the pages.
    QCOMPARE(found.message, QStringLiteral("Found 2 instances of \"acme\" across all pages; none of them is blacked out, "
                                           "so there is nothing to reveal."));
    QCOMPARE(found.target, QStringLiteral("acme"));
    QVERIFY(found.matchedTexts.isEmpty());

    // Zed occurs nowhere, which separates the plain reply from the hint for text that is present
    // but not blacked out.
    const IntentResult none =
        test::await(doc.bridge.executeIntent(RedactionIntent(RedactionAction::reveal, QStringLiteral("Zed"))));
    QCOMPARE(none.message, QStringLiteral("No matching redactions found for \"Zed\"."));
}

void IntentExecutionTest::togglesCountOnlyVisibleBars()
{
    IntentDoc doc({linesPage({QStringLiteral("SSN 123-45-6789 and 987-65-4321")})});
    QVERIFY(doc.run(typed(RedactionAction::redact, entity_type::ssn)).message.startsWith("Redacted 2 items (SSN):"));
    // One of the two bars is taken off on the canvas, so from here on a toggle can change only one
    // visible bar.
    doc.canvases.at(0)->removeAiRect(doc.wordRect(0, QStringLiteral("987-65-4321")));
    QCOMPARE(doc.painted(0).size(), 1);

    // The removed bar's flag goes off too, but no bar disappears with it.
    const IntentResult reveal = doc.run(typed(RedactionAction::reveal, entity_type::ssn));
    QVERIFY2(reveal.message.startsWith(QStringLiteral("Revealed 1 item (SSN):\n• ")), qPrintable(reveal.message));
    QVERIFY(doc.painted(0).isEmpty());
    QCOMPARE(doc.painted(0), doc.exported(0));

    // Redacting again brings back only the bar that the reveal hid. The one removed on the canvas
    // stays away, so the count is 1 and not 2.
    const IntentResult redact = doc.run(typed(RedactionAction::redact, entity_type::ssn));
    QVERIFY2(redact.message.startsWith(QStringLiteral("Redacted 1 item (SSN):\n• ")), qPrintable(redact.message));
    QCOMPARE(doc.painted(0), QSet<PageRect>{doc.wordRect(0, QStringLiteral("123-45-6789"))});
    QCOMPARE(doc.painted(0), doc.exported(0));
}

void IntentExecutionTest::secondCommandIsRefused()
{
    IntentDoc doc({linesPage({QStringLiteral("SSN 123-45-6789")})});
    HeldDelay held;
    // This has to come before the command starts, so that the very first pause is held.
    doc.bridge.setDelay(&held);
    QSignalSpy busy(&doc.bridge, &CopilotBridge::busyChanged);

    // Control comes back at the first held pause, with the names step already announced, and the
    // run stays unfinished until its pauses are released.
    Started run = start(doc.bridge.executeIntent(redactAll()));
    QCOMPARE(held.held(), 1u);
    QVERIFY(doc.bridge.busy());
    QCOMPARE(doc.bridge.progressLabel(), QStringLiteral("Detecting PII \u2014 names"));

    // A refused command must answer without a pause of its own and leave the label and the busy
    // flag of the running one as they are.
    for (const RedactionIntent &second : {redactAll(), redactText(QStringLiteral("Acme"))}) {
        const IntentResult refused = test::await(doc.bridge.executeIntent(second));
        QCOMPARE(refused.message, QStringLiteral("Another command is still running. Try again when it has finished."));
        QVERIFY(!refused.target);
    }
    QVERIFY(doc.bridge.busy());
    QCOMPARE(doc.bridge.progressLabel(), QStringLiteral("Detecting PII \u2014 names"));
    QCOMPARE(held.held(), 1u);

    // A release can let the run reach a further pause, so the loop goes on until none is held and
    // does not depend on the number of steps.
    while (held.releaseOne()) {
    }
    QVERIFY(run.result->has_value());
    QCOMPARE((*run.result)->message, "Redacted 1 item across 1 category:\n• SSN: 1" + kBlackBars);
    // One change to true and one to false, both from the first run; a refused command that touched
    // the flag would raise the number.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QCOMPARE(doc.bridge.progressLabel(), QString());
    QCOMPARE(doc.painted(0), doc.exported(0));
}

void IntentExecutionTest::resetStopsTheRunningCommand()
{
    IntentDoc doc({linesPage({QStringLiteral("SSN 123-45-6789")}), linesPage({QStringLiteral("Call 555-123-4567")})});
    HeldDelay held;
    doc.bridge.setDelay(&held);
    int progressCalls = 0;
    Started run = start(doc.bridge.executeIntent(redactAll(), [&progressCalls](int, int, const QString &) { ++progressCalls; }));
    // Each progress text gets two turns of the event loop: the names step, the name pass's
    // own progress, then the SSN step.
    for (int turn = 0; turn < 4; ++turn)
        QVERIFY(held.releaseOne());
    // The first call comes at the start, the second after two releases and the third after four.
    // The run is now held in the SSN step, and both pages are still incomplete.
    QCOMPARE(progressCalls, 3);
    QCOMPARE(doc.bridge.incompletePages(), (QList<int>{0, 1}));

    // The bridge must be free at once, while the old run is still suspended and cannot have
    // cleaned up after itself.
    doc.bridge.resetForNewDocument();
    QVERIFY(!doc.bridge.busy());
    QCOMPARE(doc.bridge.progressText(), QString());
    QCOMPARE(doc.bridge.progressLabel(), QString());

    // The next document, with canvases of its own, is pushed before the old run resumes.
    doc.load({linesPage({QStringLiteral("Email jane@example.com 987-65-4321")}),
              linesPage({QStringLiteral("Call 555-987-6543")})});
    while (held.releaseOne()) {
    }
    QVERIFY(run.result->has_value());
    QCOMPARE((*run.result)->message, QStringLiteral("The command was stopped because the document was closed."));
    QCOMPARE(progressCalls, 3);
    QVERIFY(!doc.bridge.busy());
    // The new pages hold an SSN and a phone number, so an old run that carried on would leave bars
    // or blackouts here.
    for (int p = 0; p < 2; ++p) {
        QVERIFY(doc.canvases.at(p)->detected().isEmpty());
        QCOMPARE(doc.bridge.store().blackouts(p).size(), 0);
    }
    QVERIFY(!doc.bridge.redactAllStarted());

    // The new document is not blocked.
    doc.bridge.setDelay(nullptr);
    // The held delay is taken off first, because this call waits for the end of a run whose pauses
    // nobody would release.
    const IntentResult next = doc.run(typed(RedactionAction::redact, entity_type::email));
    QVERIFY2(next.message.startsWith(QStringLiteral("Redacted 1 item (Email):")), qPrintable(next.message));
}

void IntentExecutionTest::engineDestroyedMidRun()
{
    Model model;
    // The delay is separate from the bridge, so its pauses can still be released when the bridge
    // is gone.
    HeldDelay held;
    // The bridge is on the heap so that the test can destroy it in the middle of a run.
    auto bridge = std::make_unique<CopilotBridge>(model.service.get());
    bridge->setDelay(&held);
    const OcrPageBuilder page = linesPage({QStringLiteral("SSN 123-45-6789")});
    bridge->setPages(test::pagesOf({QStringLiteral("SSN 123-45-6789")}, {page.words}, {page.lines}));
    int progressCalls = 0;
    Started run = start(bridge->executeIntent(redactAll(), [&progressCalls](int, int, const QString &) { ++progressCalls; }));
    // The names step's two turns: the run stops in the name pass.
    QVERIFY(held.releaseOne());
    QVERIFY(held.releaseOne());
    // The run is suspended at this point. When it resumes it must notice that the bridge is gone
    // before it uses a member, and it still has to deliver a result.
    bridge.reset();
    while (held.releaseOne()) {
    }
    QVERIFY(run.result->has_value());
    QCOMPARE((*run.result)->message, QStringLiteral("The command was stopped because the document was closed."));
    // Still the two calls made before the destruction; a third would mean that the run went on to
    // another step.
    QCOMPARE(progressCalls, 2);
}

void IntentExecutionTest::failingPassEndsTheCommand()
{
    // Both ways of failing must reach the caller as DetectionError. An exception of another type
    // would get past the handler and leave the test function.
    for (const QString &how : {QStringLiteral("text"), QStringLiteral("text-std")}) {
        RecordedDoc doc;
        doc.bridge.throwOn = how;
        QSignalSpy busy(&doc.bridge, &CopilotBridge::busyChanged);
        bool failed = false;
        try {
            test::await(doc.bridge.executeIntent(redactText(QStringLiteral("Acme"))));
        } catch (const DetectionError &) {
            failed = true;
        }
        QVERIFY2(failed, qPrintable(how));
        // Two changes mean that the flag was set and cleared again although the pass threw; if it
        // stayed on, later commands would be refused.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!doc.bridge.busy());
        QCOMPARE(doc.bridge.progressText(), QString());
        QCOMPARE(doc.bridge.progressLabel(), QString());
    }
}
