/*
 * Tests the chat sheet as a widget: layout, suggestions, bubbles, scrolling, focus and closing,
 * and how the workspace opens and drops it. SheetRig puts a sheet with a fake engine over a plain
 * window, while the last two tests open theirs from a DocumentPickerScreen. A Latch set as the
 * engine's gate holds a command in mid-run so that the loading state can be examined, and opening
 * it lets the run end. Replies and changes of look arrive through later events, so checks come
 * after settle(), a short wait or a polling macro.
 */
#include "tst_chat_sheet.h"

#include "../workspace_fixture.h"
#include "chat_fakes.h"
#include "expected_texts.h"
#include "workspace/chat/chat_bubble.h"
#include "workspace/chat/copilot_chat.h"
#include "workspace/chat/copilot_chat_texts.h"
#include "workspace/chat/typing_indicator.h"
#include "workspace/document_picker_screen.h"
#include "workspace/floating_toolbar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace quendral;
using namespace chattest;
using namespace std::chrono_literals;

namespace {

// A sheet on fakes over a plain window.
struct SheetRig {
    // Declared before the sheet's pointer and the window, so the fake engine and the haptics
    // recorder outlive the sheet that uses them.
    ChatRig chat;
    QWidget window;
    QPointer<CopilotChat> sheet;

    explicit SheetRig(QSize size = QSize(800, 700))
    {
        window.resize(size);
        window.show();
        // Moves just the chat member into the sheet. The engine and haptics stay in the rig, where
        // tests steer the one and read the other.
        sheet = new CopilotChat(std::move(chat.chat), &chat.haptics, &window);
        sheet->show();
        QTest::qWait(10);
    }
    // The QPointer is null once a sheet has closed and been deleted, and deleting null does
    // nothing, so tests that close the sheet need no special case.
    ~SheetRig() { delete sheet; }
    CopilotChatController &c() { return sheet->controller(); }
    // A loading row without progress has no text label and comes out as "<dots>", so the list
    // keeps one entry per bubble.
    QStringList bubbleTexts() const
    {
        QStringList out;
        for (ChatBubble *bubble : sheet->bubbles())
            out.append(bubble->textLabel() ? bubble->textLabel()->text() : QStringLiteral("<dots>"));
        return out;
    }
};

} // namespace

void ChatSheetTest::showsHeaderSuggestionsAndEmptyState()
{
    SheetRig rig;
    CopilotChat &sheet = *rig.sheet;
    QVERIFY(!sheet.isWindow());
    QCOMPARE(sheet.geometry(), rig.window.rect());
    // The panel takes 85 per cent of the window's height, here 595 of 700, and sits at the bottom
    // edge.
    QCOMPARE(sheet.panel()->height(), int(700 * 0.85));
    QCOMPARE(sheet.panel()->geometry().bottom(), rig.window.rect().bottom());
    QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("chatTitle"))->text(), QStringLiteral("Quendral Assistant"));
    QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("chatSubtitle"))->text(), QStringLiteral("On-Device — Offline & Secure"));
    QCOMPARE(sheet.input()->placeholderText(), QStringLiteral("Ask Quendral Assistant…"));
    QCOMPARE(sheet.sendButton()->size(), QSize(44, 44));

    QCOMPARE(sheet.redactAllButton()->text(), QStringLiteral("Redact all PII"));
    QStringList chips;
    for (QPushButton *chip : sheet.chips()) {
        QVERIFY(chip->isVisible());
        chips.append(chip->text());
    }
    QCOMPARE(chips.size(), 13);
    // The 13 chips are the suggestions without the first, because "Redact all PII" has the large
    // button to itself.
    QCOMPARE(chips, chat_text::suggestions().mid(1));
    QVERIFY(!chips.contains(QStringLiteral("Redact all PII")));
    QVERIFY(!sheet.workingLabel()->isVisible());

    QVERIFY(sheet.emptyState()->isVisible());
    QCOMPARE(sheet.emptyState()->text(), QStringLiteral("Ask me anything about\ndocument privacy."));
    QTest::keyClicks(sheet.input(), QStringLiteral("Is my data safe?"));
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    settle();
    QVERIFY(!sheet.emptyState()->isVisible());
    QCOMPARE(rig.bubbleTexts(), (QStringList{"Is my data safe?", kAnswers[8]}));
    QCOMPARE(sheet.input()->text(), QString());
}

// Checks the sheet before, during and after a held command. The engine's count of intents and the
// list of pulses run through the whole test, so later checks build on earlier ones.
void ChatSheetTest::sendingMakesTheSuggestionsInert()
{
    SheetRig rig;
    CopilotChat &sheet = *rig.sheet;
    // The gate must be in place before the click, or the fake engine could finish within settle()
    // and the busy state would never be seen.
    rig.chat.engine->gate = std::make_shared<Latch>();
    QPushButton *names = sheet.chips().at(0);
    QCOMPARE(names->text(), QStringLiteral("Redact all names"));
    QTest::mouseClick(names, Qt::LeftButton);
    settle();
    // The chip's tick, then the send's own.
    QCOMPARE(rig.chat.haptics.pulses, (QStringList{"light", "light"}));
    QVERIFY(rig.c().isSending());
    QCOMPARE(rig.chat.engine->intents.size(), 1);

    QTRY_VERIFY(sheet.workingLabel()->isVisible());
    QCOMPARE(sheet.workingLabel()->text(), QStringLiteral("Working…"));
    QVERIFY(!names->isVisible());
    QTRY_COMPARE(sheet.suggestionOpacity()->opacity(), 0.4);
    QVERIFY(!sheet.sendButton()->isEnabled());

    // Every sending control rests; typing and the close icon do not.
    QTest::mouseClick(sheet.redactAllButton(), Qt::LeftButton);
    QTest::keyClicks(sheet.input(), QStringLiteral("Redact all SSNs"));
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    QTest::mouseClick(sheet.sendButton(), Qt::LeftButton);
    // click() is tried besides the mouse event, since it reaches the button without depending on
    // its position; a disabled button ignores both.
    sheet.sendButton()->click();
    settle();
    // One intent as before, so nothing more was sent. The typed line is still in the field and in
    // the controller, where a send would have emptied it.
    QCOMPARE(rig.chat.engine->intents.size(), 1);
    QCOMPARE(sheet.input()->text(), QStringLiteral("Redact all SSNs"));
    QCOMPARE(rig.c().inputText(), QStringLiteral("Redact all SSNs"));
    QCOMPARE(rig.chat.haptics.pulses.size(), 2);

    rig.chat.engine->gate->open();
    settle();
    QVERIFY(!rig.c().isSending());
    QTRY_VERIFY(names->isVisible());
    QVERIFY(!sheet.workingLabel()->isVisible());
    QTRY_COMPARE(sheet.suggestionOpacity()->opacity(), 1.0);
    QVERIFY(sheet.sendButton()->isEnabled());

    // The big button sends its own text with a medium tick and empties the field.
    QTest::mouseClick(sheet.redactAllButton(), Qt::LeftButton);
    settle();
    // The target is the button's own, which shows that the draft "Redact all SSNs" left in the
    // field was not what got sent.
    QCOMPARE(rig.chat.engine->intents.last().target(), QStringLiteral("all PII"));
    // mid(2) skips the two pulses of the chip's send and leaves those of this click.
    QCOMPARE(rig.chat.haptics.pulses.mid(2), (QStringList{"medium", "light"}));
    QCOMPARE(sheet.input()->text(), QString());
}

// A loading row shows the dots alone until the run reports progress, and then the dots with the
// text. The first run reports nothing before the gate, the second reports one line, and in between
// the finished reply must have lost its dots.
void ChatSheetTest::loadingRowShowsDotsAndProgress()
{
    SheetRig rig;
    rig.chat.engine->gate = std::make_shared<Latch>();
    rig.c()._sendMessage(QStringLiteral("Redact all emails"));
    settle();
    ChatBubble *loading = rig.sheet->bubbles().last();
    QVERIFY(loading->message().isLoading);
    QVERIFY(loading->indicator() && loading->indicator()->isRunning());
    QVERIFY(!loading->textLabel());
    rig.chat.engine->gate->open();
    settle();
    QVERIFY(!rig.sheet->bubbles().last()->indicator());

    // The second run needs a latch of its own, because the first one has been opened.
    rig.chat.engine->gate = std::make_shared<Latch>();
    rig.chat.engine->progressBefore = {QStringLiteral("Redacting page 1 of 2…")};
    rig.c()._sendMessage(QStringLiteral("Redact all SSNs"));
    settle();
    loading = rig.sheet->bubbles().last();
    QVERIFY(loading->indicator() && loading->indicator()->isRunning());
    QVERIFY(loading->textLabel());
    QCOMPARE(loading->textLabel()->text(), QStringLiteral("Redacting page 1 of 2…"));
    // Lets the held run end before the rig is torn down.
    rig.chat.engine->gate->open();
    settle();
}

void ChatSheetTest::userBubblesTakeTheWidthTheirWordsNeed()
{
    SheetRig rig(QSize(1280, 720));
    // Gives the text label of the newest user bubble, or null if the send takes longer than 5
    // seconds or there is no such bubble. The search runs backwards because the assistant's answer
    // stands after the user's line.
    const auto send = [&](const QString &line) -> QLabel * {
        QTest::keyClicks(rig.sheet->input(), line);
        QTest::keyClick(rig.sheet->input(), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return !rig.c().isSending(); }, 5000))
            return nullptr;
        // Gives the layout time to settle, since the callers measure the label right after this.
        QTest::qWait(20);
        for (qsizetype i = rig.sheet->bubbles().size() - 1; i >= 0; --i) {
            if (rig.sheet->bubbles()[i]->message().isUser)
                return rig.sheet->bubbles()[i]->textLabel();
        }
        return nullptr;
    };
    const QString line = QStringLiteral("Please look at the second page's heading");
    QCOMPARE(line.size(), 40);
    QLabel *shortLine = send(line);
    QVERIFY(shortLine && shortLine->isVisible());
    const QFontMetrics metrics = shortLine->fontMetrics();
    // One line, as wide as its words.
    QVERIFY2(shortLine->width() >= metrics.horizontalAdvance(line) && shortLine->height() < 2 * metrics.lineSpacing(),
             qPrintable(QStringLiteral("%1x%2 for a line %3 wide").arg(shortLine->width()).arg(shortLine->height())
                            .arg(metrics.horizontalAdvance(line))));

    // A long one wraps within the conversation, at the width the row leaves it.
    QLabel *longLine = send(QStringList(30, QStringLiteral("word")).join(u' ') + QStringLiteral(" end"));
    // Thirty times "word" with blanks between and " end" behind makes 153 characters, which is
    // meant to need more than one line.
    QVERIFY(longLine);
    QWidget *viewport = rig.sheet->conversation()->viewport();
    // The label's own position is relative to its parent, so it is mapped to the viewport before
    // comparing. Lying inside the viewport also means that the list has scrolled down to the new
    // row. The last condition rules out a label that wraps far too early, at less than half the
    // width.
    const QRect inViewport(longLine->mapTo(viewport, QPoint(0, 0)), longLine->size());
    QVERIFY2(viewport->rect().contains(inViewport) && longLine->height() >= 2 * metrics.lineSpacing()
                 && longLine->width() > viewport->width() / 2,
             qPrintable(QStringLiteral("%1,%2 %3x%4 in a %5 wide list").arg(inViewport.x()).arg(inViewport.y())
                            .arg(inViewport.width()).arg(inViewport.height()).arg(viewport->width())));
}

// Sends markup in from both sides, as a user's line and as an engine's reply. The texts must come
// back character for character, with "&amp;" not turned into "&".
void ChatSheetTest::bubblesArePlainText()
{
    SheetRig rig;
    rig.chat.engine->reply = QStringLiteral("<img src=x> &amp; done");
    rig.c()._sendMessage(QStringLiteral("<b>x</b>"));
    settle();
    rig.c()._sendMessage(QStringLiteral("Redact <i>y</i>"));
    settle();
    QCOMPARE(rig.bubbleTexts(),
             (QStringList{"<b>x</b>", kAnswers[14], "Redact <i>y</i>", "<img src=x> &amp; done"}));
    for (ChatBubble *bubble : rig.sheet->bubbles()) {
        QCOMPARE(bubble->textLabel()->textFormat(), Qt::PlainText);
        // Without text interaction a bubble offers neither selection nor links to follow.
        QCOMPARE(bubble->textLabel()->textInteractionFlags(), Qt::NoTextInteraction);
    }
}

void ChatSheetTest::closesByItsIconOrEscape()
{
    SheetRig rig;
    CopilotChat &sheet = *rig.sheet;
    // A click on the dimmed barrier and a drag on the panel leave it open.
    QTest::mouseClick(&sheet, Qt::LeftButton, {}, QPoint(400, 20));
    // Drags from near the panel's top edge downwards, the gesture that dismisses many bottom
    // sheets.
    QTest::mousePress(sheet.panel(), Qt::LeftButton, {}, QPoint(400, 10));
    QTest::mouseMove(sheet.panel(), QPoint(400, 300));
    QTest::mouseRelease(sheet.panel(), Qt::LeftButton, {}, QPoint(400, 400));
    settle();
    QVERIFY(rig.sheet && rig.sheet->isVisible());

    // Tab walks the sheet's controls only, never the window beneath.
    auto *beneath = new QLineEdit(&rig.window);
    beneath->show();
    beneath->lower();
    sheet.input()->setFocus();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(sheet.isAncestorOf(QApplication::focusWidget()));
    }

    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    // Exactly one pulse, from the close icon: the click on the barrier and the drag before it made
    // none.
    QCOMPARE(rig.chat.haptics.pulses, QStringList{"light"});
    QTRY_VERIFY(!rig.sheet);

    // Escape in the message field closes a fresh sheet as ✕ does.
    SheetRig again;
    QTest::keyClick(again.sheet->input(), Qt::Key_Escape);
    QTRY_VERIFY2(!again.sheet, "Escape left the assistant open");
}

void ChatSheetTest::closingMidRunLeavesTheRunAlone()
{
    SheetRig rig;
    rig.chat.engine->gate = std::make_shared<Latch>();
    // Reported after the gate opens, when the sheet is already gone, so the run has progress to
    // deliver and no widget to show it.
    rig.chat.engine->progressAfter = {QStringLiteral("late")};
    rig.c()._sendMessage(QStringLiteral("Redact all emails"));
    settle();
    rig.sheet->closeButton()->click();
    QTRY_VERIFY(!rig.sheet);
    // The pending scroll steps die with the sheet; the run ends on its own.
    QTest::qWait(300);
    rig.chat.engine->gate->open();
    settle();
    // The run reached its end once, so closing the sheet did not cancel it.
    QCOMPARE(rig.chat.engine->finished, 1);
}

void ChatSheetTest::followsNewMessages()
{
    SheetRig rig;
    rig.sheet->_scrollToBottom();
    QTest::qWait(300);
    QCOMPARE(rig.sheet->scrollStepsRun(), 0); // the empty state has no list to scroll

    // Enough rows to outgrow the viewport; as long as they all fit, maximum() stays at 0 and there
    // is nothing to scroll.
    for (int i = 0; i < 6; ++i)
        rig.c()._sendMessage(QStringLiteral("How do I use this?"));
    settle();
    QScrollBar *bar = rig.sheet->conversation()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Within a line of the end: wrapped rows may settle by a pixel after the last step.
    QTRY_VERIFY(bar->maximum() - bar->value() <= 8);
    // The end is reached in more than one step, so a single jump made before the layout is ready
    // would not pass.
    QVERIFY(rig.sheet->scrollStepsRun() >= 2);
}

void ChatSheetTest::dotColours_data()
{
    QTest::addColumn<int>("dot");
    QTest::addColumn<double>("v");
    QTest::addColumn<QColor>("colour");
    // Half-way colour at the ends of a dot's phase, the full accent at its middle.
    const QColor half(71, 72, 152);
    QTest::newRow("0 at 0") << 0 << 0.0 << half;
    QTest::newRow("0 at 0.5") << 0 << 0.5 << QColor(99, 102, 241);
    QTest::newRow("0 at 1") << 0 << 1.0 << half;
    // A later dot has not started at this point, so it is held at the start of its phase and does
    // not wrap round to the end of the last cycle.
    QTest::newRow("1 at 0 lags behind") << 1 << 0.0 << half;
    // The rows fit a delay of 0.2 per dot. Dot 1 at 0.5 is thus at phase 0.3, which is 0.6 of the
    // way from the ends to the middle, and its blue is 152 + 0.6 * (241 - 152), about 205.
    QTest::newRow("1 at 0.5") << 1 << 0.5 << QColor(88, 90, 205);
    QTest::newRow("1 at 1") << 1 << 1.0 << QColor(82, 84, 187);
    QTest::newRow("2 at 0 lags behind") << 2 << 0.0 << half;
    QTest::newRow("2 at 0.5") << 2 << 0.5 << QColor(76, 78, 169);
    // Dot 2 is 0.4 behind, so at 1 it stands at phase 0.6, just past its middle. That is 0.8 of
    // the way to the full accent, and its blue is 152 + 0.8 * 89, about 223.
    QTest::newRow("2 at 1") << 2 << 1.0 << QColor(93, 96, 223);
}

void ChatSheetTest::dotColours()
{
    QFETCH(int, dot);
    QFETCH(double, v);
    QFETCH(QColor, colour);
    QCOMPARE(TypingIndicator::dotColor(dot, v), colour);
}

// Opens the assistant in two ways, from the dashboard and from the toolbar, and checks that the
// second sheet starts empty.
void ChatSheetTest::workspaceOpensAFreshSheet()
{
    wstest::Rig base;
    RecordingHaptics haptics;
    WorkspaceServices services;
    services.extractText = base.ocr.function();
    WorkspacePorts ports;
    ports.fileDialogs = &base.ports;
    ports.prompter = &base.ports;
    ports.haptics = &haptics;
    DocumentPickerScreen screen(services, *base.library, ports);
    DashboardCallbacks captured;
    // Puts a blank widget in the dashboard's place and keeps the callbacks it would have received,
    // so the test can call the assistant's entry directly.
    screen.setDashboardFactory([&captured](const DashboardCallbacks &callbacks, QWidget *parent) {
        captured = callbacks;
        return new QWidget(parent);
    });
    screen.resize(900, 700);
    screen.show();
    QVERIFY(!screen.copilotChat());

    // The dashboard's assistant card.
    captured.onOpenCopilot();
    QPointer<CopilotChat> first = screen.copilotChat();
    QVERIFY(first && first->isVisible());
    QCOMPARE(screen.navigator().top(), first.data());
    QCOMPARE(haptics.pulses, QStringList{"light"});
    first->controller()._sendMessage(QStringLiteral("Is my data safe?"));
    // The message above and this unsent draft are left behind on purpose: the second sheet must
    // show neither.
    first->input()->setText(QStringLiteral("draft"));
    settle();
    first->closeButton()->click();
    QTRY_VERIFY(!first);
    // Closing must also take the sheet off the navigator, or a later pop would act on a sheet that
    // is gone.
    QVERIFY(!screen.navigator().canPop());

    // The toolbar's Redact chip: a new sheet, empty, with its suggestions back.
    emit screen.toolbar()->actionTriggered(ToolbarAction::redact);
    QPointer<CopilotChat> second = screen.copilotChat();
    QVERIFY(second && second->isVisible());
    QVERIFY(second->controller().messages().isEmpty());
    QVERIFY(second->emptyState()->isVisible());
    QVERIFY(second->chips().first()->isVisible());
    QCOMPARE(second->input()->text(), QString());
    // No document: a rule command gets the engine's own reply.
    second->controller()._sendMessage(QStringLiteral("Redact all emails"));
    settle();
    QCOMPARE(second->controller().messages().last().text,
             QStringLiteral("No document is open. Import or scan a document first."));
}

// Opening a file by its path while the assistant is up must close the sheet as well as load the
// document, and both are checked.
void ChatSheetTest::handOverClosesTheSheet()
{
    wstest::Rig base;
    WorkspaceServices services = base.screenServices();
    WorkspacePorts ports;
    ports.fileDialogs = &base.ports;
    ports.prompter = &base.ports;
    DocumentPickerScreen screen(services, *base.library, ports);
    screen.resize(900, 700);
    screen.show();
    screen.controller()._openCopilotChat();
    QPointer<CopilotChat> sheet = screen.copilotChat();
    QVERIFY(sheet);
    test::await(screen.controller()._openFileAtPath(wstest::writePdf(base.path(QStringLiteral("handed.pdf")), 1)));
    // Polled, because the sheet may be deleted only some time after the awaited open has returned.
    QTRY_VERIFY(!sheet);
    QVERIFY(screen.controller().documentPath());
}
