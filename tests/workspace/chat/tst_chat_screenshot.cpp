/*
 * Opens a two-page PDF in the workspace screen, lays a chat sheet over it and stops a command half
 * way, so that an answered question and a running command can be seen together. The picture is
 * written only when QUENDRAL_SCREENSHOT_DIR is set; without it the test still checks the number of
 * messages.
 */
#include "tst_chat_screenshot.h"

#include "../workspace_fixture.h"
#include "chat_fakes.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/chat/copilot_chat.h"
#include "workspace/document_picker_screen.h"
#include "real_work_wait.h"
#include "redactions.h"

#include <QTest>

using namespace quendral;
using namespace chattest;

// The sheet over a scanned document, with a question answered and a command under way.
void ChatScreenshotTest::sheetOverResults()
{
    wstest::Rig base;
    WorkspaceServices services = base.screenServices();
    WorkspacePorts ports;
    ports.fileDialogs = &base.ports;
    ports.prompter = &base.ports;
    DocumentPickerScreen screen(services, *base.library, ports);
    screen.resize(900, 760);
    screen.show();
    base.ports.pick = {wstest::writePdf(base.path(QStringLiteral("letter.pdf")), 2)};
    test::await(screen.controller()._pickDocument());
    test::await(screen.controller()._runAiShield());
    QTRY_VERIFY_WITH_TIMEOUT(screen.canvasWidget(0) && screen.canvasWidget(0)->isImageLoaded(), test::kRealWorkWait);
    screen.controller().bridge().store().place(0, foundBoxes({{300, 520, 1100, 720}}, {QStringLiteral("Page 1")}));

    ChatRig chat;
    // The closed latch keeps the command at its progress text while the picture is taken. It is
    // opened before the sheet is deleted, so the run can end.
    chat.engine->gate = std::make_shared<Latch>();
    chat.engine->progressBefore = {QStringLiteral("Detecting PII — page 1 of 2")};
    CopilotChat *sheet = new CopilotChat(std::move(chat.chat), &chat.haptics, screen.window());
    sheet->show();
    sheet->controller()._sendMessage(QStringLiteral("Is my data safe?"));
    settle();
    sheet->controller()._sendMessage(QStringLiteral("Redact all emails"));
    settle();
    QTest::qWait(400);

    const QString folder = qEnvironmentVariable("QUENDRAL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(screen.window()->grab().save(folder + QStringLiteral("/copilot_chat.png")));
    // Four messages: the question, its answer, the command and the loading row of the run still
    // held.
    QCOMPARE(sheet->controller().messages().size(), 4);
    chat.engine->gate->open();
    settle();
    delete sheet;
}
