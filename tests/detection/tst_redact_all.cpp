/*
 * Checks the Redact all command from its reply text to the bars on the page. The summary and
 * progress formatters are called directly with tables of input; the other tests run intents on an
 * IntentDoc with a small built document. Sequence tests put the document into a state with short
 * step strings, run Redact all or a reveal, and compare the reply's numbers with the bars that
 * appeared or went. Along the way they require that the painted bars of a page equal its exported
 * ones.
 */
#include "tst_redact_all.h"

#include "intent_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quendral;
using namespace intent_test;

namespace {

// Two SSNs, one phone number and one e-mail address make the 4 items in 3 categories that the
// tables below expect. "Acme Corp" stands on both pages but is not found by Redact all, so its
// bars can come from a text command alone. A change to this text changes the expected counts.
QList<OcrPageBuilder> sampleDoc()
{
    return {linesPage({QStringLiteral("Acme Corp invoice"), QStringLiteral("SSN 123-45-6789"),
                       QStringLiteral("Call 555-123-4567")}),
            linesPage({QStringLiteral("Acme Corp"), QStringLiteral("SSN 987-65-4321"),
                       QStringLiteral("Email jane@example.com")})};
}

// The number a reply says changed: its header's count, 0 for the replies that found nothing.
int replyCount(const QString &message)
{
    // Anchored at the start, so a later sentence such as "3 more items were found already blacked
    // out" does not count. "Redacted 7 items across 4 categories" gives 7, and "Nothing new to
    // redact" gives 0.
    static const QRegularExpression header(QStringLiteral("^(?:Redacted|Revealed) (\\d+) item"));
    const QRegularExpressionMatch m = header.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The page is part of the key, so equal rectangles on two pages stay apart. Tests subtract two
// such sets to get the bars a step added or took away.
QSet<RectKey> paintedKeys(const IntentDoc &doc)
{
    QSet<RectKey> keys;
    for (int p = 0; p < doc.pages.size(); ++p) {
        for (const PageRect &r : doc.painted(p))
            keys.insert(RectKey{p, r});
    }
    return keys;
}

// One step of a sequence: "redact:<text>", "type:<Type>", "reveal:<Type>", "remove:<page>:<word>",
// "clear:<page>", "all", "revealAll". Returns the reply, or none for a canvas action.
std::optional<IntentResult> runStep(IntentDoc &doc, const QString &step)
{
    // The text is cut at each colon and the parts are read without a length check, so a step must
    // carry its arguments and no argument may hold a colon. "remove:0:Acme" gives the parts
    // remove, 0 and Acme; pages count from 0.
    const QStringList parts = step.split(u':');
    const QString &what = parts[0];
    if (what == QLatin1String("redact"))
        return doc.run(redactText(parts[1]));
    if (what == QLatin1String("type"))
        return doc.run(typed(RedactionAction::redact, parts[1]));
    if (what == QLatin1String("reveal"))
        return doc.run(typed(RedactionAction::reveal, parts[1]));
    if (what == QLatin1String("all"))
        return doc.run(redactAll());
    if (what == QLatin1String("revealAll"))
        return doc.run(revealAll());
    if (what == QLatin1String("remove")) {
        const int page = parts[1].toInt();
        // The bar is taken off through the page's canvas and not by a command, so the page needs
        // its canvas. One step removes the bar of one word, which is why "Acme Corp" takes two.
        doc.canvases.at(page)->removeAiRect(doc.wordRect(page, parts[2]));
        return std::nullopt;
    }
    if (what == QLatin1String("clear")) {
        doc.clearPage(parts[1].toInt());
        return std::nullopt;
    }
    // A mistyped step ends the test program, as it would otherwise pass for a canvas action that
    // gives no reply.
    qFatal("unknown step");
    return std::nullopt;
}

} // namespace

void RedactAllTest::initTestCase()
{
    useTestPreferences();
    setStyle(RedactionStyle::precision);
}

void RedactAllTest::summary_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("counts"); // "tally key=n"
    QTest::addColumn<int>("reapplied");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("alreadyBlack"); // found by the run, black before it

    const int redact = int(RedactionAction::redact);
    const int reveal = int(RedactionAction::reveal);
    const QString none = QStringLiteral("No PII detected in the document. Review manually before sharing.");

    QTest::newRow("nothing found") << redact << QStringList{} << 0 << QStringList{} << none << 0;
    QTest::newRow("three re-applied, plural es")
        << redact << QStringList{} << 3 << QStringList{}
        << none + "\n\nRedact all PII re-applied 3 previously removed boxes." << 0;
    QTest::newRow("one re-applied, no es") << redact << QStringList{} << 1 << QStringList{}
                                           << none + "\n\nRedact all PII re-applied 1 previously removed box." << 0;
    QTest::newRow("one item in one category, singular")
        << redact << QStringList{"ssn=1"} << 0 << QStringList{}
        << "Redacted 1 item across 1 category:\n• SSN: 1" + kBlackBars << 0;
    // The keys unclassified (2) and manual (1) have no name in the table, so they are added up as
    // Other: 3. The total is 1 + 2 + 1 + 3 = 7, and Other counts as one category, which makes 4.
    QTest::newRow("table order, other keys summed last")
        << redact << QStringList{"unclassified=2", "email=2", "manual=1", "drivers_license=1", "names=1"} << 0
        << QStringList{}
        << "Redacted 7 items across 4 categories:\n• Name: 1\n• Email: 2\n• Driver's License: 1\n• Other: 3" + kBlackBars << 0;
    QTest::newRow("summary names of the later keys")
        << redact << QStringList{"account_number=2", "insurance_id=1", "mrn=1", "passport=1"} << 0 << QStringList{}
        << "Redacted 5 items across 4 categories:\n• Passport: 1\n• MRN: 1\n• Insurance ID: 1\n• Account Number: 2"
               + kBlackBars << 0;
    // The keys are given in exactly the reverse of the order expected, so the order of the reply
    // must come from the summary's own table.
    QTest::newRow("every summary name, in its order")
        << redact
        << QStringList{"drivers_license=1", "account_number=1", "insurance_id=1", "mrn=1", "passport=1", "card=1",
                       "ein=1", "address=1", "dob=1", "email=1", "phone=1", "ssn=1", "names=1"}
        << 0 << QStringList{}
        << "Redacted 13 items across 13 categories:\n• Name: 1\n• SSN: 1\n• Phone: 1\n• Email: 1\n• DOB: 1"
           "\n• Address: 1\n• EIN: 1\n• Card: 1\n• Passport: 1\n• MRN: 1\n• Insurance ID: 1\n• Account Number: 1"
           "\n• Driver's License: 1"
               + kBlackBars << 0;
    // This fixes the order of the parts: the counts, the re-applied sentence, then the warnings. A
    // blank line parts these blocks, while the warnings among themselves are parted by a single
    // line break.
    QTest::newRow("warnings follow the re-applied sentence")
        << redact << QStringList{"phone=2"} << 1 << QStringList{"⚠️ a", "⚠️ b"}
        << "Redacted 2 items across 1 category:\n• Phone: 2" + kBlackBars
               + "\n\nRedact all PII re-applied 1 previously removed box.\n\n⚠️ a\n⚠️ b" << 0;
    QTest::newRow("warnings with nothing found") << redact << QStringList{} << 0 << QStringList{"⚠️ x"}
                                                 << none + "\n\n⚠️ x" << 0;
    // The 2 re-applied boxes are passed in and must be ignored, since a reveal brings no box back.
    QTest::newRow("reveal of nothing has no re-applied sentence")
        << reveal << QStringList{} << 2 << QStringList{} << "No matching redactions found for PII_ALL." << 0;
    QTest::newRow("reveal counts what went") << reveal << QStringList{"phone=2", "other=1"} << 0 << QStringList{"⚠️ y"}
                                             << "Revealed 3 items across 2 categories:\n• Phone: 2\n• Other: 1"
                                                    + kBlackBars + "\n\n⚠️ y" << 0;
    // The 3 items that were black before stay out of the total of 2 and get a sentence of their
    // own.
    QTest::newRow("what was black already is not counted again")
        << redact << QStringList{"ssn=2"} << 0 << QStringList{}
        << "Redacted 2 items across 1 category:\n• SSN: 2" + kBlackBars + "\n\n3 more items were found already blacked out." << 3;
    // With no new item but one already black, the reply must not claim that no PII was detected.
    // One item takes the singular, "item found was".
    QTest::newRow("nothing new, one found already black")
        << redact << QStringList{} << 0 << QStringList{}
        << "Nothing new to redact: the 1 item found was already blacked out." << 1;
}

void RedactAllTest::summary()
{
    QFETCH(int, action);
    QFETCH(QStringList, counts);
    QFETCH(int, reapplied);
    QFETCH(QStringList, warnings);
    QFETCH(QString, expected);
    QFETCH(int, alreadyBlack);

    // An entry is split at its first equals sign, so "ssn=2" becomes the key ssn with the count 2.
    // A key given twice would keep its last count and not the sum.
    QHash<QString, int> byKey;
    for (const QString &entry : counts)
        byKey.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1).toInt());
    QCOMPARE(CopilotBridge::_redactAllSummary(RedactionAction(action), byKey, reapplied, warnings, alreadyBlack), expected);
}

// A lower-case "page N/M" replaces the whole text: "Names: page 2/5" loses its "Names:" and
// becomes "page 2 of 5" behind the prefix. Text without such a match is put in lower case behind
// the prefix, so "Page 2/5" keeps its slash. The preparation text gets no prefix at all.
void RedactAllTest::nameProgressRelay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("page of pages") << "Names: page 2/5" << "Detecting PII — page 2 of 5";
    QTest::newRow("first page match counts") << "page 12/30, then page 3/4" << "Detecting PII — page 12 of 30";
    QTest::newRow("capital Page is no page text") << "Page 2/5" << "Detecting PII — page 2/5";
    QTest::newRow("preparation text shown whole") << "Preparing AI model (first run)…" << "Preparing AI model (first run)…";
    QTest::newRow("other text in lower case") << "Matching names across pages" << "Detecting PII — matching names across pages";
}

void RedactAllTest::nameProgressRelay()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(CopilotBridge::_nameProgressText(QStringLiteral("Detecting"), text), shown);
}

void RedactAllTest::progressTexts()
{
    IntentDoc doc(sampleDoc());
    // The name pass's own texts are relayed as step 1's; here it sends none.
    doc.bridge.namePass = [](SpyBridge &, const CopilotBridge::NameProgressCallback &) { return 0; };
    QList<int> steps;
    QList<int> totals;
    QStringList texts;
    QStringList labels;
    connect(&doc.bridge, &CopilotBridge::progressLabelChanged, this, [&labels](const QString &t) { labels.append(t); });
    test::await(doc.bridge.executeIntent(redactAll(), [&](int step, int total, const QString &text) {
        steps.append(step);
        totals.append(total);
        texts.append(text);
    }));

    // Eleven kinds of data are followed by three steps that share the text "finishing", 14 in all.
    // The callback is called for each of those three although the text does not change.
    const QStringList expected{
        "Detecting PII — names",          "Detecting PII — SSNs",      "Detecting PII — emails",
        "Detecting PII — phone numbers",  "Detecting PII — dates of birth", "Detecting PII — addresses",
        "Detecting PII — EINs",           "Detecting PII — card numbers",   "Detecting PII — passports",
        "Detecting PII — MRNs",           "Detecting PII — insurance IDs",  "Detecting PII — finishing",
        "Detecting PII — finishing",      "Detecting PII — finishing"};
    QCOMPARE(texts, expected);
    QList<int> oneToFourteen;
    for (int i = 1; i <= 14; ++i)
        oneToFourteen.append(i);
    QCOMPARE(steps, oneToFourteen);
    // The list holds fourteen entries of 14: the total is the same from the first step on.
    QCOMPARE(totals, QList<int>(14, 14));
    // The label only changes when the text does, and goes blank at the end.
    QCOMPARE(labels.first(), expected.first());
    QCOMPARE(labels.last(), QString());
    QCOMPARE(doc.bridge.progressText(), QString());
}

void RedactAllTest::prefixChangesDuringTheNameStep()
{
    IntentDoc doc(sampleDoc());
    doc.model.makeReady();
    QVERIFY(doc.model.service->isReady());
    // If the run did not clear this flag, the first text below would lack its "AI" prefix although
    // the model is ready.
    doc.bridge.passState().nerStoppedEarly = true; // cleared at the start of the run
    doc.bridge.namePass = [](SpyBridge &bridge, const CopilotBridge::NameProgressCallback &progress) {
        progress(QStringLiteral("Names page 1/2"));
        // The prefix is chosen anew for each text, so page 1 still reads "AI detecting" and page
        // 2, reported after the flag is set, reads "Detecting".
        bridge.passState().nerStoppedEarly = true; // the pass gives up the model
        progress(QStringLiteral("page 2/2"));
        return 0;
    };
    QStringList texts;
    test::await(doc.bridge.executeIntent(redactAll(), [&](int, int, const QString &text) { texts.append(text); }));
    QCOMPARE(texts.mid(0, 4), (QStringList{"AI detecting PII — names", "AI detecting PII — page 1 of 2",
                                           "Detecting PII — page 2 of 2", "Detecting PII — SSNs"}));
    // The 14 step texts and the 2 relayed from the name pass.
    QCOMPARE(texts.size(), 16);
}

void RedactAllTest::failingStepBecomesAWarning()
{
    IntentDoc doc(sampleDoc(), false);
    doc.mount(0);
    const QString phone = _entityPatterns().value(entity_type::phone)->pattern();
    doc.bridge.recordedPages = {1};
    // The search is recognised by its pattern text, so the phone step throws while the other
    // patterns go through.
    doc.bridge.throwOnPattern = [phone](const QRegularExpression &re) { return re.pattern() == phone; };

    const IntentResult result = doc.run(redactAll());
    const QStringList lines = result.message.split(u'\n');
    QCOMPARE(lines.last(), QStringLiteral("⚠️ Phone detection failed — pattern-based results may be incomplete."));
    QVERIFY2(result.message.contains(QStringLiteral("\n• SSN: 2\n")), qPrintable(result.message));
    QVERIFY(result.message.contains(QStringLiteral("\n• Email: 1")));
    // The step failed in its toggles, before its search placed anything.
    QVERIFY(!result.message.contains(QStringLiteral("Phone:")));
    // Addresses come after phone numbers in the order of steps, so this call on page 1 shows that
    // the run went on past the failure.
    QVERIFY(doc.bridge.pageCalls[1].contains(QStringLiteral("label:license")));
    QVERIFY(doc.bridge.pageCalls[1].contains(QStringLiteral("label:account")));
    QVERIFY(doc.bridge.pageCalls[1].contains(QStringLiteral("label:address")));
    // A step that failed is reported in the reply but leaves no page marked incomplete and does
    // not keep the bridge busy.
    QVERIFY(doc.bridge.incompletePages().isEmpty());
    QVERIFY(!doc.bridge.busy());
}

void RedactAllTest::warningLinesCarried()
{
    // Seven SSNs of ten stated, with a gap of three rows: two inferred, one still missing.
    QStringList lines{QStringLiteral("SSN records total: 10")};
    QList<double> centres{10};
    int n = 0;
    // Rows lie 30 apart except from 220 to 310, where 90 leaves room for rows at 250 and 280. With
    // these two inferred, 7 + 2 = 9 of the 10 stated are covered, and the warning names the 1 that
    // remains.
    for (double c : {100, 130, 160, 190, 220, 310, 340}) {
        lines.append(QStringLiteral("123-45-%1").arg(1000 + n++));
        centres.append(c);
    }
    IntentDoc doc({linesPage(lines, centres)});
    doc.bridge.namePass = [](SpyBridge &, const CopilotBridge::NameProgressCallback &) { return 0; };
    // The bridge holds a name collision text during the run, and the reply must carry the SSN
    // warning without it.
    doc.bridge.collisionWarning = QStringLiteral("-- Name collision detected --\n\"Jane Roe\" appears twice.\n");

    const IntentResult result = doc.run(redactAll());
    const QString ssnWarning = QStringLiteral("⚠️ Page 1 states 10 entries but only 9 SSN values were detected. 1 value "
                                              "may have been missed — review this page manually.");
    QVERIFY2(result.message.contains(QStringLiteral("\n\n") + ssnWarning), qPrintable(result.message));
    QVERIFY(!result.message.contains(QStringLiteral("collision")));
    QVERIFY(result.message.contains(QStringLiteral("• SSN: 9")));
    // An inferred value has no text that was read, so this placeholder stands for it among the
    // matched texts.
    QVERIFY(result.matchedTexts.contains(QStringLiteral("[inferred SSN]")));
    QCOMPARE(doc.painted(0), doc.exported(0));
}

void RedactAllTest::pagesFinishedAndClearedForgotten()
{
    IntentDoc doc(sampleDoc());
    QVERIFY(doc.run(typed(RedactionAction::redact, entity_type::ssn)).message.startsWith("Redacted 2"));
    doc.clearPage(1);
    QCOMPARE(doc.bridge.store().clearedPages(), QSet<int>{1});
    QVERIFY(doc.bridge.incompletePages().isEmpty());

    HeldDelay held;
    doc.bridge.setDelay(&held);
    // The run is started but not finished: it waits at a held delay, so the state in the middle of
    // it can be looked at. By then both pages count as incomplete and the cleared page is already
    // forgotten.
    Started run = start(doc.bridge.executeIntent(redactAll()));
    QCOMPARE(doc.bridge.incompletePages(), (QList<int>{0, 1}));
    QVERIFY(doc.bridge.store().clearedPages().isEmpty());
    // Letting one delay go may bring the run to its next one, so this repeats until none is
    // waiting. The check of the result after it shows that the run came to its end.
    while (held.releaseOne()) {
    }
    QVERIFY(run.result->has_value());
    QVERIFY(doc.bridge.incompletePages().isEmpty());
    QVERIFY(doc.bridge.store().clearedPages().isEmpty());
    QVERIFY(doc.bridge.redactAllStarted());
}

// A bar removed singly comes back even if the run does not find it, but a bar lost with a cleared
// page comes back only if the run finds it again. So the "Acme" and "Corp" bars removed from page
// 0 count as 2 re-applied, and those on a cleared page 1 as 0.
void RedactAllTest::reapplied_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("reapplied");
    QTest::addColumn<QString>("counted"); // the run's reply up to its first blank line
    QTest::addColumn<int>("alreadyBlack");

    const QString all = QStringLiteral("Redacted 4 items across 3 categories:\n• SSN: 2\n• Phone: 1\n• Email: 1");
    const QString oneSsn = QStringLiteral("Redacted 3 items across 3 categories:\n• SSN: 1\n• Phone: 1\n• Email: 1");
    QTest::newRow("removed bars of a text command come back")
        << QStringList{"redact:Acme Corp", "remove:0:Acme", "remove:0:Corp"} << 2 << all << 0;
    // Both SSNs were black and one was removed. The run finds both: the removed one counts as new
    // and as re-applied, the other as already black. That gives 1 SSN, 1 phone number and 1 e-mail
    // address, 3 items in all.
    QTest::newRow("a removed found bar") << QStringList{"type:SSN", "remove:0:123-45-6789"} << 1 << oneSsn << 1;
    QTest::newRow("a cleared page's bar found again") << QStringList{"type:SSN", "clear:1"} << 1 << oneSsn << 1;
    // Two bars of the text command and one SSN of the cleared page make 3 re-applied, yet the SSN
    // alone is counted as found.
    QTest::newRow("removed and cleared")
        << QStringList{"redact:Acme Corp", "remove:0:Acme", "remove:0:Corp", "type:SSN", "clear:1"} << 3 << oneSsn << 1;
    QTest::newRow("a cleared page's bar not found again stays open")
        << QStringList{"redact:Acme Corp", "clear:1"} << 0 << all << 0;
    QTest::newRow("no clear, no removal") << QStringList{"redact:Acme Corp"} << 0 << all << 0;
    QTest::newRow("e-mails black before are not counted again")
        << QStringList{"type:Email"} << 0
        << QStringLiteral("Redacted 3 items across 2 categories:\n• SSN: 2\n• Phone: 1") << 1;
}

void RedactAllTest::reapplied()
{
    QFETCH(QStringList, before);
    QFETCH(int, reapplied);
    QFETCH(QString, counted);
    QFETCH(int, alreadyBlack);

    IntentDoc doc(sampleDoc());
    for (const QString &step : before)
        runStep(doc, step);
    const QSet<RectKey> blackBefore = paintedKeys(doc);
    const IntentResult result = doc.run(redactAll());

    // This run's finds, by category; the bars of earlier commands are not counted.
    QVERIFY2(result.message.startsWith(counted + kBlackBars), qPrintable(result.message));
    // For 1 this reads "1 more item was found", for 2 "2 more items were found". For 0 the
    // sentence must be missing from the reply.
    const QString again = QStringLiteral("\n\n%1 more item%2 found already blacked out.")
                              .arg(alreadyBlack)
                              .arg(alreadyBlack == 1 ? QStringLiteral(" was") : QStringLiteral("s were"));
    QCOMPARE(result.message.contains(again), alreadyBlack > 0);
    if (reapplied == 0) {
        QVERIFY(!result.message.contains(QStringLiteral("re-applied")));
    } else {
        // The sentence must be the very end of the reply, so a warning after it would fail the
        // test as well.
        QVERIFY(result.message.endsWith(QStringLiteral("\n\nRedact all PII re-applied %1 previously removed box%2.")
                                            .arg(reapplied)
                                            .arg(reapplied == 1 ? QString() : QStringLiteral("es"))));
    }
    // Every bar that was black stays black.
    QVERIFY((blackBefore - paintedKeys(doc)).isEmpty());
    for (int p = 0; p < doc.pages.size(); ++p)
        QCOMPARE(doc.painted(p), doc.exported(p));
}

void RedactAllTest::whatShowsIsExported_data()
{
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("text command, then Redact all") << QStringList{"redact:Acme Corp", "all"};
    QTest::newRow("remove a found bar, then Redact all") << QStringList{"all", "remove:0:123-45-6789", "all"};
    QTest::newRow("Clear page, then Redact all") << QStringList{"all", "clear:0", "all"};
    QTest::newRow("reveal SSN") << QStringList{"all", "reveal:SSN"};
    QTest::newRow("reveal all") << QStringList{"redact:Acme Corp", "all", "revealAll"};
    QTest::newRow("Redact all, reveal all, Redact all") << QStringList{"all", "revealAll", "all"};
    QTest::newRow("reveal all of nothing") << QStringList{"revealAll"};
}

// The bars are recorded before and after each step, so a fault shows at the step that caused it
// and not just at the end of the sequence. The reply's number is then held against the difference
// between the two sets.
void RedactAllTest::whatShowsIsExported()
{
    QFETCH(QStringList, steps);

    IntentDoc doc(sampleDoc());
    for (const QString &step : steps) {
        const QSet<RectKey> before = paintedKeys(doc);
        const std::optional<IntentResult> result = runStep(doc, step);
        const QSet<RectKey> after = paintedKeys(doc);
        for (int p = 0; p < doc.pages.size(); ++p)
            QVERIFY2(doc.painted(p) == doc.exported(p), qPrintable(step + QStringLiteral(" on page %1").arg(p)));
        // Removing a bar or clearing a page gives no reply, so there is no number to compare.
        if (!result)
            continue;
        const int count = replyCount(result->message);
        if (step == QLatin1String("all")) {
            // What is black, was found by this run and was not black before it.
            int tagged = 0;
            // A re-applied bar that this run did not find has no category in the store and is left
            // out, as is a bar that was black before. After one SSN bar is removed, a second
            // Redact all thus counts 1, though the other bars have categories too.
            for (const RectKey &key : after)
                tagged += doc.bridge.store().category(key.page, key.rect).has_value() && !before.contains(key) ? 1 : 0;
            QCOMPARE(count, tagged);
            QVERIFY((before - after).isEmpty());
        } else if (step.startsWith(QLatin1String("reveal"))) {
            // This branch takes both "reveal:<Type>" and "revealAll". With nothing to reveal, the
            // reply has no count header and no bar goes, so 0 is compared with 0.
            QCOMPARE(count, int((before - after).size()));
            QVERIFY((after - before).isEmpty());
        } else {
            QCOMPARE(count, int((after - before).size()));
        }
    }
}

void RedactAllTest::aPageAtATime_data()
{
    QTest::addColumn<QStringList>("before");

    QTest::newRow("bars of a typed command") << QStringList{"type:SSN"};
    QTest::newRow("a removed bar comes back") << QStringList{"redact:Acme Corp", "remove:0:Acme"};
    QTest::newRow("a cleared page") << QStringList{"type:SSN", "clear:1"};
}

// With the run yielding between every two pages of every stage (binding the canvases anew,
// counting what is black before and after), the replies and the bars are those of a run in
// one go, and the run gives the event loop its turn before it binds the second page.
void RedactAllTest::aPageAtATime()
{
    QFETCH(QStringList, before);

    IntentDoc whole(sampleDoc());
    IntentDoc sliced(sampleDoc());
    for (const QString &step : before) {
        runStep(whole, step);
        runStep(sliced, step);
    }
    // The delay is held only after the preparing steps, so both documents reach the same starting
    // state in the ordinary way.
    HeldDelay held;
    sliced.bridge.setDelay(&held);
    sliced.bridge.setNamePassSlice(std::chrono::milliseconds(0));

    // Each run starts from the bars the one before it left, so a difference made by the first
    // Redact all would also carry into the reveal and the second Redact all.
    const QList<RedactionIntent> runs{redactAll(), revealAll(), redactAll()};
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const IntentResult expected = whole.run(runs[i]);
        Started run = start(sliced.bridge.executeIntent(runs[i]));
        while (held.releaseOne()) {
        }
        // The result is checked before it is read: a run still waiting would have none.
        QVERIFY(run.result->has_value());
        QCOMPARE((*run.result)->message, expected.message);
        for (int p = 0; p < sliced.pages.size(); ++p) {
            QCOMPARE(sliced.painted(p), whole.painted(p));
            QCOMPARE(sliced.painted(p), sliced.exported(p));
        }
    }
}
