// The workspace's questions and refusals as a person meets them: the real screen, its own
// dialogs and snack bars, mouse clicks and keys.

#include "tst_workspace_dialogs.h"

#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/document_picker_screen.h"
#include "workspace/floating_toolbar.h"
#include "workspace/snack_bar_overlay.h"
#include "workspace_fixture.h"
#include "file_bytes.h"
#include "painted.h"
#include "real_work_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

using namespace quendral;
using namespace wstest;

namespace {

// Calls `seen` with every event that reaches `watched`.
class EventWatch final : public QObject {
public:
    EventWatch(QObject *watched, std::function<void(QEvent *)> seen) : m_seen(std::move(seen))
    {
        // Neither object owns the other. Qt drops the filter when this watcher is destroyed, so
        // whatever the callback captures by reference has to outlive the watcher, not the watched
        // widget.
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter runs before the widget handles the event, so a paint is reported just before it
        // happens.
        m_seen(event);
        // False passes the event on; true would swallow it, and the watched widget would no longer
        // paint or hide as it does in use.
        return false;
    }

private:
    std::function<void(QEvent *)> m_seen;
};

// The screen with its own prompter and snack bars; Browse Files answers with `pick`.
struct Screen {
    // Declared before the screen so that it is destroyed after it: the screen is built on the
    // rig's library and file dialogs.
    Rig rig;
    std::unique_ptr<DocumentPickerScreen> screen;
    Screen()
    {
        WorkspacePorts ports;
        // The prompter port is left unset here, so questions open as real dialogs on the
        // navigator, where question() finds them.
        ports.fileDialogs = &rig.ports;
        screen = std::make_unique<DocumentPickerScreen>(rig.screenServices(), *rig.library, ports);
        screen->resize(900, 700);
        screen->show();
        // Qt gives keyboard focus to widgets of the active window, and the key presses in these
        // tests depend on that focus.
        QApplication::setActiveWindow(screen.get());
    }
    WorkspaceController &c() { return screen->controller(); }
    bool shows(const QString &path) const
    {
        WorkspaceController &c = screen->controller();
        // True once the intake has settled: the path alone may already match while pages are still
        // being made, so the idle state, the page list and the first canvas are checked too.
        // Callers poll this.
        return c.documentPath() == path && !c.isProcessing() && !c.imagePaths().isEmpty() && screen->canvasWidget(0);
    }
    // Null when nothing is on top or the top route is not a dialog. Look it up again after an
    // answer instead of keeping the pointer, since the dialog may be gone by then.
    QDialog *question() const { return qobject_cast<QDialog *>(screen->navigator().top()); }
    QToolButton *headerButton(const QString &tooltip) const
    {
        // Header buttons are matched by tooltip, and hidden ones are skipped because a click has
        // to land on what a person could see.
        for (QToolButton *button : screen->findChildren<QToolButton *>())
            if (button->toolTip() == tooltip && button->isVisible())
                return button;
        return nullptr;
    }
    QToolButton *chip(const QString &label) const
    {
        for (QToolButton *button : screen->toolbar()->findChildren<QToolButton *>())
            if (button->text() == label && button->isVisible())
                return button;
        return nullptr;
    }
};

QPushButton *buttonIn(QDialog *dialog, const QString &text)
{
    // The match is on the exact label, so rewording a button in the dialog makes this return null
    // and answer() fail with the missing label.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Answers the open question as a person does: a key to the button that has the focus once the
// dialog is the active window, Escape, or a click on the named button.
void answer(QDialog *dialog, const QString &how)
{
    // Escape goes to the dialog itself, so this case needs no focused button.
    if (how == QLatin1String("escape")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
    }
    if (how == QLatin1String("enter") || how == QLatin1String("space")) {
        QApplication::setActiveWindow(dialog);
        // Activation reaches the focus through the event loop, hence the wait. If it times out,
        // the macro returns from this helper alone: the test is marked failed, but the caller
        // carries on.
        QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
        // The key goes to whichever button holds the focus, not to a named one. That is how the
        // Enter and Space rows prove that the initial focus is on the harmless choice.
        QTest::keyClick(QApplication::focusWidget(), how == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Space);
        return;
    }
    QPushButton *button = buttonIn(dialog, how);
    QVERIFY2(button, qPrintable(how));
    QTest::mouseClick(button, Qt::LeftButton);
}

// A PDF whose page tree is empty.
QByteArray pagelessPdf()
{
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
           "trailer << /Root 1 0 R >>\n%%EOF\n";
}

QByteArray gifBytes()
{
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B";
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end; the 1 taken off is the literal's own terminator.
    return QByteArray(gif, sizeof gif - 1);
}

} // namespace

void WorkspaceDialogsTest::init()
{
    // Qt Test calls init() before each row. The pending path is shared by the whole process, so
    // one left by an earlier row could be opened by the next row's screen.
    pendingFilePath().setValue(std::nullopt);
}

void WorkspaceDialogsTest::leavingAsksBeforeReviewWorkIsLost_data()
{
    QTest::addColumn<QString>("gesture"); // Close, Back, or a second start handing over a file
    QTest::addColumn<QString>("work");    // none, drawn, or drawn then exported
    QTest::addColumn<QString>("how");     // the answer; empty: no question may come
    // True: the first file is still open with its one drawn box. False: a hand-over must have
    // opened the second file, while Close and Back must have led to the dashboard.
    QTest::addColumn<bool>("kept");
    QTest::newRow("✕ with nothing to lose closes at once") << "Close" << "none" << "" << false;
    QTest::newRow("✕ after an export closes at once") << "Close" << "exported" << "" << false;
    QTest::newRow("✕ then Escape keeps working") << "Close" << "drawn" << "escape" << true;
    QTest::newRow("← then Enter keeps working") << "Back" << "drawn" << "enter" << true;
    QTest::newRow("← then Space keeps working") << "Back" << "drawn" << "space" << true;
    QTest::newRow("✕ then Discard closes") << "Close" << "drawn" << "Discard" << false;
    QTest::newRow("a second start, Keep Working") << "handover" << "drawn" << "Keep Working" << true;
    QTest::newRow("a second start, Discard opens it") << "handover" << "drawn" << "Discard" << false;
    QTest::newRow("a second start with nothing to lose opens it") << "handover" << "none" << "" << false;
}

void WorkspaceDialogsTest::leavingAsksBeforeReviewWorkIsLost()
{
    QFETCH(QString, gesture);
    QFETCH(QString, work);
    QFETCH(QString, how);
    QFETCH(bool, kept);
    Screen s;
    const QString first = writeNoisePng(s.rig.path(QStringLiteral("first.png")));
    const QString second = writeNoisePng(s.rig.path(QStringLiteral("second.png")));
    pendingFilePath().setValue(first);
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(first), test::kRealWorkWait);
    // "exported" passes this test and the next, so its row draws a box and then records an export
    // of page 0; "drawn" stops after the box.
    if (work != QLatin1String("none"))
        s.c().canvasAt(0)->addDrawnRect({20, 20, 120, 80});
    if (work == QLatin1String("exported"))
        s.c().setLastExportPath(s.rig.path(QStringLiteral("redacted_first.pdf")), {0});

    if (gesture == QLatin1String("handover")) {
        pendingFilePath().setValue(second);
    } else {
        QToolButton *button = s.headerButton(gesture);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    if (how.isEmpty()) {
        // Something that must not happen cannot be waited for, so the event loop gets a short
        // while in which a wrong question could appear.
        QTest::qWait(20);
        QVERIFY2(!s.question(), "a question with nothing to lose");
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(s.question() && s.question()->isVisible(), test::kRealWorkWait);
        QDialog *dialog = s.question();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Discard Review?"));
        answer(dialog, how);
        QTRY_VERIFY(!s.question());
    }

    if (kept) {
        QTest::qWait(20);
        QVERIFY(s.shows(first));
        QCOMPARE(s.c().canvasAt(0)->drawn().size(), 1);
    } else if (gesture == QLatin1String("handover")) {
        QTRY_VERIFY_WITH_TIMEOUT(s.shows(second), test::kRealWorkWait);
        // The box drawn on the first file must not carry over to page 0 of the second.
        QVERIFY(s.c().canvasAt(0)->drawn().isEmpty());
    } else {
        QTRY_COMPARE(s.c().view(), WorkspaceView::dashboard);
        QTRY_VERIFY(s.screen->dashboard()->isVisible());
    }
}

void WorkspaceDialogsTest::clearPageTakesOnlyAClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("Enter keeps the page") << "enter" << false;
    QTest::newRow("a stray Space keeps the page") << "space" << false;
    QTest::newRow("Escape keeps the page") << "escape" << false;
    QTest::newRow("a click on Clear clears it") << "Clear" << true;
}

void WorkspaceDialogsTest::clearPageTakesOnlyAClick()
{
    QFETCH(QString, how);
    QFETCH(bool, cleared);
    Screen s;
    const QString page = writeNoisePng(s.rig.path(QStringLiteral("page.png")));
    pendingFilePath().setValue(page);
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(page), test::kRealWorkWait);
    ManualRedactionCanvasState *canvas = s.c().canvasAt(0);
    // Without a black-out to lose, blackouts() would be empty from the start and the last
    // comparison would say nothing about the answer given.
    canvas->addDrawnRect({20, 20, 120, 80});
    QTRY_VERIFY_WITH_TIMEOUT(s.chip(QStringLiteral("Clear page")), test::kRealWorkWait);
    QTest::mouseClick(s.chip(QStringLiteral("Clear page")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.question() && s.question()->isVisible(), test::kRealWorkWait);
    QCOMPARE(s.question()->windowTitle(), QStringLiteral("Clear Page"));
    answer(s.question(), how);
    QTRY_VERIFY(!s.question());
    QTest::qWait(20);
    // One comparison serves both outcomes: a click on Clear expects an empty list, the three keys
    // expect the box to remain.
    QCOMPARE(canvas->blackouts().isEmpty(), cleared);
}

void WorkspaceDialogsTest::refusalsAreSaidOnScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTemporaryDir dir;
    // Read into memory here because the folder is deleted when this function returns, before the
    // rows run.
    const QByteArray png = test::readAll(writeNoisePng(dir.filePath(QStringLiteral("n.png"))));
    // Two thirds of the bytes keep the start of the file intact, so it still looks like a PNG and
    // the damage shows up further in.
    QTest::newRow("a truncated PNG") << "cut.png" << png.left(png.size() * 2 / 3) << "damaged or incomplete";
    QTest::newRow("a GIF named .png") << "small.png" << gifBytes() << "GIF image, not a PNG or JPEG";
    QTest::newRow("an empty PDF") << "empty.pdf" << QByteArray() << "the file is empty";
    QTest::newRow("a text file named .pdf") << "notes.pdf" << QByteArray("Just some notes.\n") << "it is not a PDF file";
    QTest::newRow("a damaged PDF") << "broken.pdf" << QByteArray("%PDF-1.4\n%\xE2\xE3 not really\n") << "the PDF file is damaged";
    QTest::newRow("a PDF without pages") << "pageless.pdf" << pagelessPdf() << "has no pages";
    // These bytes are a marker, not file content: the test sees them and has the qpdf tool build
    // the locked file.
    QTest::newRow("a password-protected PDF") << "locked.pdf" << QByteArray("qpdf") << "protected by a password";
}

void WorkspaceDialogsTest::refusalsAreSaidOnScreen()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Screen s;
    const QString path = s.rig.path(name);
    if (bytes == "qpdf") {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        // Skips just this row; the other refusals need no outside tool.
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed");
        const QString plain = writePdf(s.rig.path(QStringLiteral("plain.pdf")), 1);
        // A non-empty user password is what makes the file ask for one on opening. execute()
        // returns the exit code, or a negative value if the tool could not start or crashed, so 0
        // means the locked file was written.
        QCOMPARE(QProcess::execute(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                          QStringLiteral("256"), QStringLiteral("--"), plain, path}),
                 0);
    } else {
        QVERIFY(test::writeBytes(path, bytes));
    }
    s.rig.ports.pick = {path};
    test::await(s.c()._pickDocument());

    // Back on the dashboard, the bar names the file and the reason, painted over the dashboard.
    SnackBarOverlay *bar = s.screen->snackBars();
    QTRY_VERIFY_WITH_TIMEOUT(s.screen->dashboard()->isVisible() && bar->isVisible(), test::kRealWorkWait);
    QVERIFY2(bar->text().contains(QLatin1Char('"') + name + QLatin1Char('"')), qPrintable(bar->text()));
    QVERIFY2(bar->text().contains(reason), qPrintable(bar->text()));
    // isVisible() is also true for a widget covered by another, so the painted result is checked
    // as well.
    QTRY_VERIFY2(test::paintedOnTop(s.screen.get(), bar), "the refusal is not on screen");
}

// The bar is seen for its whole time even when the window was too busy to paint it at once.
void WorkspaceDialogsTest::snackBarStaysItsTimeOnScreen()
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    // The host is on screen before the clock starts, so the time its window takes to open is not
    // counted.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    SnackBarOverlay bar(&host);
    QElapsedTimer clock;
    std::optional<qint64> painted;
    std::optional<qint64> hidden;
    EventWatch watch(&bar, [&](QEvent *event) {
        if (event->type() == QEvent::Paint && !painted)
            painted = clock.elapsed();
        // A hide before the first paint is ignored, and just the first of each event is kept, so
        // the difference is one unbroken showing.
        if (event->type() == QEvent::Hide && painted && !hidden)
            hidden = clock.elapsed();
    });
    clock.start();
    bar.showSnackBar(QStringLiteral("Saved"), std::chrono::milliseconds(2000), false);
    // The event loop is held, as a page render holds it, before the bar gets its first paint.
    QThread::msleep(1200);
    // The first paint can come no earlier than this wait, about 1200 ms in. Had the bar's 2000 ms
    // run from the call, it would hide after some 800 ms in view; counted from the paint, it hides
    // at about 3200 ms.
    QTRY_VERIFY_WITH_TIMEOUT(hidden, 20000);
    // A coarse timer may end up to 5 % early; never a third.
    QVERIFY2(*hidden - *painted >= 1900,
             qPrintable(QStringLiteral("seen for %1 ms of 2000").arg(*hidden - *painted)));
}
