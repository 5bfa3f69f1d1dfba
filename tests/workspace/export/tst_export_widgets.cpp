/*
 * Drives the export's sheets and dialogs with clicks and keys, and checks their answers, texts and
 * painted pixels. Most tests follow one path: a call on the dialogs object opens a sheet or dialog
 * and gives back a task, the test waits until the navigator has it on top, acts on its controls,
 * then awaits the task for the answer. The sheet has to be answered or dismissed by then, since
 * that is what ends the task. Pages are numbered from 0 in the lists and from 1 in the texts.
 */
#include "tst_export_widgets.h"

#include "await.h"
#include "export_fixture.h"
#include "workspace/document_picker_screen.h"
#include "workspace/export/bottom_sheet.h"
#include "workspace/export/export_flow_binding.h"
#include "workspace/export/export_progress_dialog.h"
#include "workspace/export/export_question_dialog.h"
#include "workspace/export/hand_over_sheet.h"
#include "workspace/export/page_selection_sheet.h"
#include "workspace/export/widget_export_dialogs.h"
#include "workspace/route_navigator.h"
#include "loop_input.h"
#include "real_work_wait.h"
#include "painted_contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace extest;

// A failed QVERIFY only returns from the function it stands in, so a test would carry on after a
// checking helper had failed. This asks Qt Test after the call and returns from the test as well.
// The do-while makes it one statement that ends in a semicolon.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

// An 800 by 600 window with the dialogs on top of it; a limit such as 450, three quarters of its
// height, comes from that size. The members are built in this order and destroyed in reverse, so
// the window and the navigator are there before the dialogs that refer to them and outlast them.
struct Window {
    QWidget window;
    RouteNavigator navigator;
    WidgetExportDialogs dialogs{&window, navigator};
    Window()
    {
        window.resize(800, 600);
        window.show();
        // In a constructor a failed check only leaves the constructor: the failure is recorded,
        // yet the test that made the window goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

BottomSheet *topSheet(Window &w)
{
    // The cast gives null when nothing is on top or when what is there is no sheet, so callers can
    // poll it until a sheet opens and use it to see that the sheet has gone.
    return qobject_cast<BottomSheet *>(w.navigator.top());
}

// The strongest contrast of a tick box's painted pixels against the sheet's panel.
double boxContrast(BottomSheet *sheet, QCheckBox *check)
{
    // The style works out from this option where the indicator lies, so it carries the tick box's
    // own state and text. The rectangle comes back in the tick box's coordinates and has to be
    // mapped to the window, where the pixels are taken.
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    QWidget *window = sheet->window();
    // The dominant colour of the whole panel serves as the background to compare with.
    const QRgb panel = test::dominantColour(
        test::paintedArea(window, QRect(sheet->panel()->mapTo(window, QPoint(0, 0)), sheet->panel()->size())));
    const QImage painted = test::paintedArea(window, QRect(check->mapTo(window, box.topLeft()), box.size()));
    // One strong pixel is enough, so a thin outline counts in full even if the rest of the box has
    // the panel's colour. An empty image leaves 0, which fails the 3:1 that the callers ask for.
    double best = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            best = std::max(best, test::contrastRatio(painted.pixel(x, y), panel));
    return best;
}

} // namespace

// Tries the sheet's content by itself, never shown in a window. The buttons are therefore pressed
// through click(), which needs no visible widget.
void ExportWidgetsTest::pageSheetTicks()
{
    PageSelectionSheet sheet(3);
    QList<int> continued;
    connect(&sheet, &PageSelectionSheet::continued, this, [&](const QList<int> &pages) { continued = pages; });
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("3 of 3 selected"));
    QVERIFY(sheet.continueButton()->isEnabled());

    sheet.noneButton()->click();
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("0 of 3 selected"));
    QVERIFY(!sheet.continueButton()->isEnabled());
    QVERIFY(!sheet.pageBox(1)->isChecked());
    // click() does nothing on a disabled button, so no selection may be reported while no page is
    // ticked.
    sheet.continueButton()->click();
    QVERIFY(continued.isEmpty());

    sheet.pageBox(2)->click();
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("1 of 3 selected"));
    QVERIFY(sheet.continueButton()->isEnabled());
    // Page 3 was ticked before page 1, yet the answer is {0, 2}: the selection comes in page
    // order, not in the order of the clicks.
    sheet.pageBox(0)->click();
    sheet.continueButton()->click();
    QCOMPARE(continued, (QList<int>{0, 2}));

    sheet.allButton()->click();
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("3 of 3 selected"));
    QVERIFY(sheet.pageBox(1)->isChecked());
    // "All" is dimmed while it already holds, "None" is not.
    QVERIFY(sheet.allButton()->styleSheet().contains(QLatin1String("#94A3B8")));
    QVERIFY(!sheet.noneButton()->styleSheet().contains(QLatin1String("#94A3B8")));
    // The dimming is only a look: both buttons still take clicks.
    QVERIFY(sheet.allButton()->isEnabled() && sheet.noneButton()->isEnabled());
}

void ExportWidgetsTest::pageSheetThroughTheDialogs()
{
    Window w;
    // Forty pages, none of which failed to load, and no model.
    auto picking = w.dialogs.pickPages(40, {}, false);
    QTRY_VERIFY(topSheet(w));
    BottomSheet *sheet = topSheet(w);
    // Without the model its notice names what detects instead.
    const auto noticeSays = [](QWidget *root, const QString &words) {
        // Only the start of a label is compared, so the rest of the notice can be reworded without
        // touching the test.
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text().startsWith(words))
                return true;
        }
        return false;
    };
    QVERIFY(noticeSays(sheet, QStringLiteral("Quendral AI uses pattern matching to detect")));
    QVERIFY(!noticeSays(sheet, QStringLiteral("Quendral AI uses on-device AI")));
    // Forty rows do not fit: the sheet stops at three quarters and scrolls.
    QVERIFY(sheet->panel()->height() <= 450);
    auto *content = sheet->findChild<PageSelectionSheet *>();
    // Every page starts ticked, so this click takes page 1 out: 40 - 1 leaves 39, and the first
    // index left is 1.
    content->pageBox(0)->click();
    // The focused Continue takes Enter, as a dialog's button does.
    content->continueButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(content->continueButton(), Qt::Key_Return);
    // A sheet that stayed open would leave the await below without an answer, so its closing is
    // checked first, with a message that names the cause.
    QTRY_VERIFY2(!topSheet(w), "Enter on the focused Continue did nothing");
    const std::optional<QList<int>> pages = test::await(std::move(picking));
    QVERIFY(pages);
    QCOMPARE(pages->size(), 39);
    QCOMPARE(pages->first(), 1);
}

void ExportWidgetsTest::pageSheetCannotTickAPageThatWasNotLoaded()
{
    Window w;
    // Index 1 is the page that could not be loaded, the one the sheet calls Page 2.
    auto picking = w.dialogs.pickPages(3, {1}, true);
    QTRY_VERIFY(topSheet(w));
    auto *content = topSheet(w)->findChild<PageSelectionSheet *>();
    bool saysModel = false;
    for (const QLabel *label : content->findChildren<QLabel *>())
        saysModel = saysModel || label->text().startsWith(QStringLiteral("Quendral AI uses on-device AI to detect"));
    QVERIFY(saysModel);
    QCheckBox *missing = content->pageBox(1);
    QCOMPARE(missing->text(), QStringLiteral("Page 2 — could not be loaded"));
    QVERIFY(!missing->isChecked() && !missing->isEnabled());
    // The total stays 3 although only two pages can be ticked.
    QCOMPARE(content->countLabel()->text(), QStringLiteral("2 of 3 selected"));
    // Neither a click on it nor "None" then "All" ticks it; "All" counts as holding.
    QTest::mouseClick(missing, Qt::LeftButton);
    QTest::mouseClick(content->noneButton(), Qt::LeftButton);
    QTest::mouseClick(content->allButton(), Qt::LeftButton);
    QVERIFY(!missing->isChecked());
    QCOMPARE(content->countLabel()->text(), QStringLiteral("2 of 3 selected"));
    QVERIFY(content->allButton()->styleSheet().contains(QLatin1String("#94A3B8")));
    QTest::mouseClick(content->continueButton(), Qt::LeftButton);
    const std::optional<QList<int>> pages = test::await(std::move(picking));
    QCOMPARE(pages, std::optional<QList<int>>(QList<int>{0, 2}));
}

void ExportWidgetsTest::pageSheetDismissals_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tap outside") << QStringLiteral("outside");
    QTest::newRow("drag the handle down") << QStringLiteral("drag");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("hand-over closes the top route") << QStringLiteral("route");
}

void ExportWidgetsTest::pageSheetDismissals()
{
    QFETCH(QString, how);
    Window w;
    auto picking = w.dialogs.pickPages(3, {}, false);
    QTRY_VERIFY(topSheet(w));
    BottomSheet *sheet = topSheet(w);
    if (how == QLatin1String("outside")) {
        // The sheet covers more of the window than its panel does, so a point this near the top
        // left corner hits the sheet and not the panel.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    } else if (how == QLatin1String("drag")) {
        QWidget *handle = sheet->findChild<QWidget *>(QStringLiteral("dragHandle"));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 2));
        // The event is built by hand to say that the left button is still held. It ends 118 pixels
        // below the press, from y 2 to y 120, and no release follows, so the drag itself has to
        // close the sheet.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 120), handle->mapToGlobal(QPointF(5, 120)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
    } else if (how == QLatin1String("escape")) {
        // A tick box that is not being pressed does not take Escape itself, so the key has to be
        // caught by the sheet around it.
        QTest::keyClick(sheet->findChild<PageSelectionSheet *>()->pageBox(0), Qt::Key_Escape);
    } else {
        // The route is closed from outside, without a word from the sheet, and the waiting task
        // still has to end.
        w.navigator.popTop();
    }
    const std::optional<QList<int>> pages = test::await(std::move(picking));
    // A dismissal has to give no value at all. An empty list would read as a choice, one that
    // Continue cannot make because it is disabled while nothing is ticked.
    QVERIFY(!pages);
}

// A page left out is as plain to see as one that is in, and every text of the sheet reads.
void ExportWidgetsTest::pageSheetShowsWhichPagesAreLeftOut()
{
    Window w;
    auto picking = w.dialogs.pickPages(2, {}, false);
    QTRY_VERIFY(topSheet(w));
    BottomSheet *sheet = topSheet(w);
    auto *content = sheet->findChild<PageSelectionSheet *>();
    QCheckBox *left = content->pageBox(1);
    QTRY_VERIFY(left->isVisible());
    QStyleOptionButton option;
    option.initFrom(left);
    option.text = left->text();
    const QRect box = left->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, left);
    // The click goes to the middle of the indicator as the style places it, which unticks the page
    // with a real mouse event.
    QTest::mouseClick(left, Qt::LeftButton, {}, box.center());
    QVERIFY(!left->isChecked() && content->pageBox(0)->isChecked());

    // Texts at 4.5:1, the ticked box's mark at 3:1.
    const QStringList faint = test::faintTexts(sheet->panel());
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    // The empty box itself at 3:1 against the panel around it.
    const double ring = boxContrast(sheet, left);
    QVERIFY2(ring >= 3.0, qPrintable(QStringLiteral("the box of a page left out: %1:1").arg(ring, 0, 'f', 2)));

    // The picking task is still waiting. It is ended and awaited here so that it does not outlive
    // the window and the dialogs it uses.
    sheet->finish(BottomSheet::dismissed);
    QVERIFY(!test::await(std::move(picking)));
}

// Whatever had the keys before a sheet opened has them again when it goes, however it goes.
void ExportWidgetsTest::sheetHandsTheKeysBack()
{
    Window w;
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active, so activation is waited for before focus is compared.
    QApplication::setActiveWindow(&w.window);
    QTRY_VERIFY(w.window.isActiveWindow());
    // A control ahead of the page in the focus chain, where Qt would send the keys on its own.
    auto *ahead = new QPushButton(QStringLiteral("Back"), &w.window);
    ahead->show();
    auto *page = new QWidget(&w.window);
    page->setFocusPolicy(Qt::StrongFocus);
    page->setGeometry(0, 0, 800, 600);
    page->show();
    page->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), page);

    auto dismissing = w.dialogs.pickPages(3, {}, false);
    QTRY_VERIFY(topSheet(w));
    // The sheet itself or a control in it may hold the focus; the Escape sent below has to close
    // the sheet in either case.
    QTRY_VERIFY(topSheet(w)->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == topSheet(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!test::await(std::move(dismissing)));
    QCOMPARE(QApplication::focusWidget(), page);

    // Opened while a dialog that is closing still has the application's focus.
    QDialog closing(&w.window);
    auto *field = new QLineEdit(&closing);
    closing.show();
    QApplication::setActiveWindow(&closing);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // The focus is now on a field in another window, so remembering the application's focus widget
    // would not do: by the time the sheet ends, that field sits in a closed dialog. What has to
    // come back is the page in the sheet's own window.
    auto continuing = w.dialogs.pickPages(3, {}, false);
    QTRY_VERIFY(topSheet(w));
    closing.close();
    QApplication::setActiveWindow(&w.window);
    QTRY_VERIFY(w.window.isActiveWindow());
    QPushButton *go = topSheet(w)->findChild<PageSelectionSheet *>()->continueButton();
    go->setFocus(Qt::TabFocusReason);
    QTest::keyClick(go, Qt::Key_Enter);
    // This sheet ends through Continue, the first one through Escape, so both ways of closing are
    // seen to return the keys.
    QVERIFY(test::await(std::move(continuing)));
    // The window's focus: what takes its keys once it is active again.
    QCOMPARE(w.window.focusWidget(), page);
}

void ExportWidgetsTest::questionDialogKeys()
{
    Window w;
    ExportQuestion question{QStringLiteral("No Redactions Applied"), DialogIcon::error, QStringLiteral("body"), {}, {},
                            QStringLiteral("Cancel"), QStringLiteral("Export unredacted copy"), ButtonAccent::red, true};
    auto asking = w.dialogs.ask(question);
    QTRY_VERIFY(qobject_cast<ExportQuestionDialog *>(w.navigator.top()));
    auto *dialog = qobject_cast<ExportQuestionDialog *>(w.navigator.top());
    QTRY_COMPARE(QApplication::focusWidget(), dialog->noButton());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("body"))->textFormat(), Qt::PlainText);
    // A click outside does nothing: the dialog is modal.
    QVERIFY(dialog->isModal());
    // Answered from inside the loop, as a person does: the dialog deletes itself on closing.
    test::fromLoop([dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
    // Escape has to count as the answer no, not as a question left without an answer.
    QCOMPARE(test::awaitWithin(std::move(asking)), std::optional<bool>(false));

    question.focusNo = false;
    // The note holds markup: under Qt's automatic text format the tags could turn the word italic,
    // while plain text shows them as they were written.
    question.notes = {QStringLiteral("⚠ <i>quoted</i> value")};
    auto again = w.dialogs.ask(question);
    QTRY_VERIFY(qobject_cast<ExportQuestionDialog *>(w.navigator.top()));
    dialog = qobject_cast<ExportQuestionDialog *>(w.navigator.top());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("note"))->textFormat(), Qt::PlainText);
    // The button's address is copied into the lambda. Once it has been clicked the dialog deletes
    // itself, so neither may be touched afterwards.
    QPushButton *yes = dialog->yesButton();
    test::fromLoop([yes] { QTest::mouseClick(yes, Qt::LeftButton); });
    QCOMPARE(test::awaitWithin(std::move(again)), std::optional<bool>(true));
}

void ExportWidgetsTest::progressDialogIgnoresEscape()
{
    Window w;
    std::unique_ptr<ExportProgress> progress = w.dialogs.openProgress(QStringLiteral("Preparing export…"));
    // This pointer turns null when the dialog is deleted, which is how its end is noticed below; a
    // plain pointer would dangle.
    QPointer<ExportProgressDialog> dialog = qobject_cast<ExportProgressDialog *>(w.navigator.top());
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // QDialog handles Escape by calling reject(), so the direct call checks that this way out
    // stays shut whatever leads to it.
    dialog->reject();
    QVERIFY(dialog->isVisible());
    progress->setText(QStringLiteral("Exporting page 1 of 2…"));
    QCOMPARE(dialog->text(), QStringLiteral("Exporting page 1 of 2…"));
    progress->close();
    QTRY_VERIFY(!dialog);
    // The progress object outlives its dialog, so a text that arrives late has to be ignored and
    // not passed to a deleted widget.
    progress->setText(QStringLiteral("after the end"));
}

void ExportWidgetsTest::handOverSheet()
{
    Window w;
    bool include = false;
    QList<bool> set;
    // One model serves three sheets and keeps what was set before: unredactedCopy, turned on for
    // the second, is still on for the third. Its two callbacks refer to `include` and `set`, which
    // therefore have to live as long as a sheet may call them.
    HandOverSheetModel model;
    model.showCsvHint = true;
    model.savedWhere = QStringLiteral("Already saved in /home/ann/Documents: redacted_a.pdf and its redaction log "
                                      "redacted_a_redaction_log.csv.");
    model.includeCsvLog = [&] { return include; };
    model.setIncludeCsvLog = [&](bool v) {
        set.append(v);
        include = v;
    };
    auto choosing = w.dialogs.handOver(model);
    QTRY_VERIFY(topSheet(w));
    auto *content = topSheet(w)->findChild<HandOverSheet *>();
    QVERIFY(content->hint());
    const auto *saved = content->findChild<QLabel *>(QStringLiteral("savedWhere"));
    QTRY_VERIFY(saved && saved->isVisible());
    QCOMPARE(saved->text(), model.savedWhere);
    // Off and on can both be seen on the dark panel.
    QTRY_VERIFY(content->csvSwitch()->isVisible());
    const double off = boxContrast(topSheet(w), content->csvSwitch());
    QVERIFY2(off >= 3.0, qPrintable(QStringLiteral("the log switch, off: %1:1").arg(off, 0, 'f', 2)));
    content->csvSwitch()->click();
    // The list records each call of the setter, so it shows that one click made exactly one call,
    // with true.
    QCOMPARE(set, QList<bool>{true});
    QVERIFY(content->csvSwitch()->isChecked());
    const double on = boxContrast(topSheet(w), content->csvSwitch());
    QVERIFY2(on >= 3.0, qPrintable(QStringLiteral("the log switch, on: %1:1").arg(on, 0, 'f', 2)));
    content->row(HandOverChoice::print)->click();
    QCOMPARE(test::await(std::move(choosing)), std::optional<HandOverChoice>(HandOverChoice::print));

    model.showCsvHint = false;
    model.unredactedCopy = true;
    auto dismissing = w.dialogs.handOver(model);
    QTRY_VERIFY(topSheet(w));
    QVERIFY(!topSheet(w)->findChild<HandOverSheet *>()->hint());
    // A copy without black-outs is not offered as a redacted PDF.
    QStringList titles;
    // The texts are gathered from all labels, so that wording which has to be absent can be
    // checked as well as wording which has to be there.
    for (const QLabel *label : topSheet(w)->findChildren<QLabel *>())
        titles.append(label->text());
    QVERIFY2(titles.contains(QStringLiteral("Export Unredacted Copy")) && !titles.contains(QStringLiteral("Export Redacted PDF")),
             qPrintable(titles.join(QLatin1Char('|'))));
    // Nor does it ask for a review of black-outs it does not have.
    const QString said = titles.join(QLatin1Char(' '));
    QVERIFY2(!said.contains(QLatin1String("redacted document")) && said.contains(QLatin1String("no black-outs")),
             qPrintable(said));
    // Nor a log it does not have.
    QVERIFY(!topSheet(w)->findChild<HandOverSheet *>()->csvSwitch());
    QVERIFY2(!said.contains(QLatin1String("Include redaction log")), qPrintable(said));
    QTest::mouseClick(topSheet(w), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(test::await(std::move(dismissing)), std::nullopt);

    // A log that was not written is not offered, and the sheet says what went wrong first.
    model.showCsvHint = true;
    model.offerCsvLog = false;
    model.notices = {QStringLiteral("The redaction log (.csv) could not be written, so only the PDF is offered."),
                     QStringLiteral("This export is not in the Library: the document could not be saved there.")};
    auto saving = w.dialogs.handOver(model);
    QTRY_VERIFY(topSheet(w));
    auto *told = topSheet(w)->findChild<HandOverSheet *>();
    QVERIFY(!told->csvSwitch());
    // showCsvHint asks for the hint, yet it has to stay away when the sheet has no log switch.
    QVERIFY(!told->hint());
    QVERIFY(told->notices() && told->notices()->isVisible());
    QStringList shown;
    for (const QLabel *label : told->notices()->findChildren<QLabel *>())
        shown.append(label->text());
    // The notices share one label, a line each, so the expected text is the two joined by a line
    // break.
    QVERIFY2(shown.contains(model.notices.join(QLatin1Char('\n'))), qPrintable(shown.join(QLatin1Char('|'))));
    QTest::mouseClick(told->row(HandOverChoice::save), Qt::LeftButton);
    QCOMPARE(test::await(std::move(saving)), std::optional<HandOverChoice>(HandOverChoice::save));
}

namespace {

// A light page with a heading, noisy enough to pass the intake's size floor.
QString writeLightPage(const QString &path, int number)
{
    // Letter size at 100 dpi: 8.5 and 11 inches.
    QImage image(850, 1100, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // bounded(20) gives 0 to 19, so the grey runs from 235 to 254, light enough to pass
            // for paper. Random pixels compress badly, which keeps the PNG large. They differ from
            // run to run, so no check may rest on their exact values.
            const int v = 235 + int(QRandomGenerator::global()->bounded(20));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(80, 140), QStringLiteral("Page %1").arg(number));
    painter.end();
    image.save(path, "PNG");
    return path;
}

} // namespace

namespace {

// A laptop's window with a focusable control behind where the sheets open.
struct LaptopWindow {
    QWidget window;
    // The window owns this button as its parent. The constructor gives it the focus last, so that
    // a test can check that a closing sheet gives the focus back to it.
    QPushButton *behind = new QPushButton(QStringLiteral("✕"), &window);
    RouteNavigator navigator;
    WidgetExportDialogs dialogs{&window, navigator};
    LaptopWindow()
    {
        window.resize(1280, 720);
        behind->setGeometry(1220, 10, 40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        behind->setFocus();
    }
    BottomSheet *top() { return qobject_cast<BottomSheet *>(navigator.top()); }
};

// A control the user needs is shown whole: nothing of it lies below the window or the panel.
void expectWhole(QWidget *control, const char *what)
{
    // The null check comes first, so a control that the sheet lacks fails under its own name
    // instead of crashing on the lines below.
    QVERIFY2(control && control->isVisible(), what);
    const QRect whole = control->rect();
    // visibleRegion() leaves out what a parent such as a scroll area clips away. A button 40
    // pixels high with 25 of them in view gives a seen height of 25, which differs from the whole
    // and fails.
    const QRect seen = control->visibleRegion().boundingRect();
    const QRect inWindow(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    QVERIFY2(seen == whole && control->window()->rect().contains(inWindow),
             qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 shows %6x%7 in a %8x%9 window")
                            .arg(QLatin1String(what)).arg(inWindow.x()).arg(inWindow.y()).arg(whole.width())
                            .arg(whole.height()).arg(seen.width()).arg(seen.height())
                            .arg(control->window()->width()).arg(control->window()->height())));
}

} // namespace

void ExportWidgetsTest::sheetsFitALaptopWindow_data()
{
    // The text picks the branch of the test: "hand-over" opens that sheet, and the others begin
    // with the number of pages to offer.
    QTest::addColumn<QString>("sheet");
    // Each page left out adds a notice to the five fixed ones, so 20 makes 25 notices, far more
    // than the window can show at once.
    QTest::addColumn<int>("pagesLeftOut");
    QTest::newRow("hand-over with its notices, hint and switch") << QStringLiteral("hand-over") << 0;
    QTest::newRow("hand-over that names twenty pages left out") << QStringLiteral("hand-over") << 20;
    QTest::newRow("Select Pages for 3 pages") << QStringLiteral("3 pages") << 0;
    QTest::newRow("Select Pages for 40 pages") << QStringLiteral("40 pages") << 0;
}

void ExportWidgetsTest::sheetsFitALaptopWindow()
{
    QFETCH(QString, sheet);
    QFETCH(int, pagesLeftOut);
    LaptopWindow w;
    if (sheet == QLatin1String("hand-over")) {
        HandOverSheetModel model;
        model.showCsvHint = true;
        // The getter alone is enough here, since the switch is looked at but not clicked.
        model.includeCsvLog = [] { return true; };
        // Everything the sheet may have to say at once, with long paths.
        const QString folder = QStringLiteral("/home/someone/Documents/Quendral exports/2026/December/client files");
        model.notices = {QStringLiteral("The redaction log (.csv) could not be written, so only the PDF is offered."),
                         QStringLiteral("This export is not in the Library: the document could not be saved there."),
                         QStringLiteral("Pages 2, 5, 7, 9, 11, 12, 14, 15, 17 and 19 could not be loaded and are not in "
                                        "this PDF."),
                         QStringLiteral("The PDF is already saved as %1/intake_letter_redacted.pdf").arg(folder),
                         QStringLiteral("Its redaction log is saved as %1/intake_letter_redaction_log.csv").arg(folder)};
        for (int page = 1; page <= pagesLeftOut; ++page)
            model.notices.append(QStringLiteral("Page %1 could not be loaded and is not in this PDF.").arg(page * 3));
        auto choosing = w.dialogs.handOver(model);
        QTRY_VERIFY(w.top());
        // Lets the event loop run for a moment, so that the layout has settled before positions
        // are read.
        QTest::qWait(20);
        // What does not fit at once is reached by scrolling the sheet, never cut off below it.
        auto *scroll = w.top()->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        // The scroll area may be absent, and then everything has to fit as it stands. With it, the
        // one scroll to the switch must also leave Save and Share in view, because all three are
        // checked without scrolling again.
        if (scroll)
            scroll->ensureWidgetVisible(w.top()->findChild<HandOverSheet *>()->csvSwitch());
        auto *content = w.top()->findChild<HandOverSheet *>();
        STEP(expectWhole(w.top()->panel(), "the panel"));
        STEP(expectWhole(content->row(HandOverChoice::save), "Save As…"));
        STEP(expectWhole(content->row(HandOverChoice::share), "Share…"));
        STEP(expectWhole(content->csvSwitch(), "the log switch"));
        // The rows lie on the panel's own colour, whatever holds them.
        QWidget *panel = w.top()->panel();
        // The reference is a strip of 40 by 3 pixels, two pixels under the panel's top edge and a
        // quarter of the way across.
        const QRgb panelColour = test::dominantColour(
            test::paintedArea(&w.window, QRect(panel->mapTo(&w.window, QPoint(panel->width() / 4, 2)), QSize(40, 3))));
        QWidget *row = content->row(HandOverChoice::print);
        // QColor made from a QRgb ignores the alpha, so only red, green and blue are compared.
        QCOMPARE(QColor(test::dominantColour(test::paintedArea(&w.window, QRect(row->mapTo(&w.window, QPoint(0, 0)),
                                                                                 row->size())))),
                 QColor(panelColour));
        // Nor is any of its text cut short.
        for (QLabel *label : content->findChildren<QLabel *>()) {
            // The height a wrapping label needs depends on the width it was given. A label that
            // needs 60 pixels at its width but got 40 has lost a line, and fails.
            if (label->wordWrap() && label->isVisible()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("%1 of %2 pixels of \"%3\" shown").arg(label->height())
                                        .arg(label->heightForWidth(label->width())).arg(label->text().left(40))));
            }
        }
        content->row(HandOverChoice::save)->click();
        QCOMPARE(test::await(std::move(choosing)), std::optional<HandOverChoice>(HandOverChoice::save));
        // What follows is for the Select Pages rows only.
        return;
    }
    // The first word of the row's text is the page count: "40 pages" gives 40.
    const int pages = sheet.section(u' ', 0, 0).toInt();
    auto picking = w.dialogs.pickPages(pages, {}, false);
    QTRY_VERIFY(w.top());
    QTest::qWait(20);
    auto *content = w.top()->findChild<PageSelectionSheet *>();
    STEP(expectWhole(w.top()->panel(), "the panel"));
    STEP(expectWhole(content->allButton(), "All"));
    STEP(expectWhole(content->pageBox(0), "Page 1"));
    STEP(expectWhole(content->continueButton(), "Continue"));
    QTest::mouseClick(content->continueButton(), Qt::LeftButton);
    // Nothing was unticked, so as many pages have to come back as were offered. The arrow needs an
    // answer to be there, which the click on Continue supplies.
    QCOMPARE(test::await(std::move(picking))->size(), pages);
}

void ExportWidgetsTest::tabStaysOnThePageSheet()
{
    LaptopWindow w;
    auto picking = w.dialogs.pickPages(3, {}, false);
    QTRY_VERIFY(w.top());
    BottomSheet *sheet = w.top();
    // Holds each control that took the focus in either direction, which tells a full round from a
    // focus that merely stays inside the sheet.
    QSet<QWidget *> visited;
    for (const bool forwards : {true, false}) {
        // Twelve is twice the number of the three page boxes, All, None and Continue together.
        // That leaves presses to spare for coming round past the last control, the point where the
        // focus could slip to the button behind.
        for (int press = 0; press < 12; ++press) {
            QWidget *focus = QApplication::focusWidget();
            // Without a focus widget the key goes to the sheet, so that a lost focus is reported
            // by the check below and no key is sent to a null widget.
            QTest::keyClick(focus ? focus : sheet, forwards ? Qt::Key_Tab : Qt::Key_Backtab);
            focus = QApplication::focusWidget();
            QVERIFY2(focus && sheet->isAncestorOf(focus),
                     qPrintable(QStringLiteral("Tab %1 went to %2").arg(press + 1)
                                    .arg(focus ? focus->metaObject()->className() : "nothing")));
            visited.insert(focus);
        }
    }
    // Round every control of the sheet, not stuck on one.
    QVERIFY2(visited.size() >= 5, qPrintable(QString::number(visited.size())));
    sheet->finish(BottomSheet::dismissed);
    QCOMPARE(test::await(std::move(picking)), std::nullopt);
    QCOMPARE(QApplication::focusWidget(), w.behind);
}

void ExportWidgetsTest::screenshots()
{
    // When the variable is not set this is empty: the checks still run and only the picture is not
    // saved. When it is set, the folder has to exist already, because save() does not create it
    // and the test would fail.
    const QString folder = qEnvironmentVariable("QUENDRAL_SCREENSHOT_DIR");
    // Declared before what lives in it, so that the folder is removed only after the library and
    // the screen are gone.
    QTemporaryDir dir;
    TempFolder temp(dir.filePath(QStringLiteral("tmp")));
    LibraryService library(dir.filePath(QStringLiteral("library")));
    test::await(library.init());
    WorkspaceFakes ports;
    for (int i = 1; i <= 3; ++i)
        ports.pick.append(writeLightPage(dir.filePath(QStringLiteral("page%1.png").arg(i)), i));
    WorkspaceServices services;
    // The lambda captures nothing: what a coroutine lambda captures lives in the lambda object,
    // not in the running coroutine, and could be gone when it resumes.
    services.extractText = [](QString) -> QCoro::Task<OcrResult> {
        // The heading read as the page's one word.
        OcrResult result;
        result.fullText = QStringLiteral("Page");
        OcrElement word;
        word.text = result.fullText;
        word.rect = PageRect{60, 80, 400, 170};
        result.words = {word};
        co_return result;
    };
    // `ports` is handed over by address, so it has to outlive the screen, which its earlier
    // declaration ensures.
    WorkspacePorts wp{&ports, nullptr, nullptr, nullptr, nullptr};
    DocumentPickerScreen screen(std::move(services), library, wp);
    screen.resize(1000, 760);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    attachExportFlow(screen, nullptr, nullptr, library);
    // The pages have to be picked before the later steps can work on them, and the rectangle
    // placed below goes on the first one, index 0.
    test::await(screen.controller()._pickDocument());
    test::await(screen.controller()._runAiShield());
    QTest::qWait(50);
    QList<FoundRect> found{{PageRect{80, 100, 300, 150}, QStringLiteral("Page 1")}};
    screen.controller().bridge().placeFoundRects(0, found, QStringLiteral("names"));

    screen.controller()._exportRedactedPdf();
    // The export pauses at this sheet until it gets an answer, so the test polls for the sheet and
    // does not wait for the export to end.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<BottomSheet *>(screen.navigator().top()), test::kRealWorkWait);
    auto *sheet = qobject_cast<BottomSheet *>(screen.navigator().top());
    QVERIFY(sheet->objectName() == QLatin1String("pageSelectionSheet"));
    // Three quarters of the 760 pixel window are 570; the extra pixel allows for rounding.
    QVERIFY(sheet->panel()->height() <= screen.height() * 3 / 4 + 1);
    QTest::qWait(100);
    if (!folder.isEmpty())
        QVERIFY(screen.grab().save(folder + QStringLiteral("/export_page_selection.png")));
    sheet->finish(BottomSheet::dismissed);
    // After the dismissal the export has to wind down before the screen, the library and the
    // folder it uses are destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.controller().isExporting(), test::kRealWorkWait);
    QTest::qWait(20);
}
