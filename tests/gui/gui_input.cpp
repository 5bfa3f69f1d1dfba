/*
 * Finds what is visible on screen and drives it with mouse and key events. Lookups build on
 * shownWidgets(), which walks the visible windows and their visible children; shown<T>() takes the
 * first match by type and condition, and the click helpers act on it. No lookup is kept between
 * calls, so each call sees the windows as they are at that moment. A missing target comes back as
 * a null pointer or false, which the calling test has to check.
 */
#include "gui_input.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace quendral::gui {

namespace {

// Makes labels comparable: "&Save   As" and "Save As" both become "Save As".
QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

} // namespace

QList<QWidget *> shownWidgets()
{
    QList<QWidget *> widgets;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // A window comes before its children, and the windows come in Qt's own order, so the first
        // match of shown<T>() need not be the topmost one.
        widgets.append(top);
        for (QWidget *child : top->findChildren<QWidget *>()) {
            if (child->isVisible())
                widgets.append(child);
        }
    }
    return widgets;
}

QWidget *shownNamed(const QString &objectName)
{
    return shown<QWidget>([&](QWidget *w) { return w->objectName() == objectName; });
}

QAbstractButton *shownButton(const QString &text)
{
    const QString wanted = plain(text);
    // A button named exactly so wins over one whose name only begins so ("Clear", "Clear page").
    if (QAbstractButton *exact =
            shown<QAbstractButton>([&](QAbstractButton *b) { return b->isEnabled() && plain(b->text()) == wanted; }))
        return exact;
    return shown<QAbstractButton>([&](QAbstractButton *b) {
        // An empty text is a prefix of any string and would match the first button found, so the
        // prefix test is left out for it. Tooltip and accessible name are compared with the text
        // as given, ampersands included.
        return b->isEnabled() && ((!wanted.isEmpty() && plain(b->text()).startsWith(wanted)) ||
                                  b->toolTip() == text || b->accessibleName() == text);
    });
}

QStringList shownTexts()
{
    QStringList texts;
    for (QWidget *widget : shownWidgets()) {
        // Label texts are kept word for word, button texts are tidied by plain(). Other widgets
        // add nothing, so what stands in a line edit is not found by textShown().
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty())
            texts.append(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty())
            texts.append(plain(button->text()));
    }
    return texts;
}

bool textShown(const QString &fragment)
{
    const QStringList texts = shownTexts();
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(fragment); });
}

void click(QWidget *widget, QPoint at)
{
    // A lookup that found nothing can be passed straight in; the test then notices by the effect
    // that does not come.
    if (!widget)
        return;
    // A negative x, as in the default QPoint(-1, -1), stands for the middle of the widget.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.x() < 0 ? widget->rect().center() : at);
}

bool clickButton(const QString &text)
{
    QAbstractButton *button = shownButton(text);
    if (!button)
        return false;
    click(button);
    return true;
}

bool clickButtonLabelled(const QString &text)
{
    QLabel *label = shown<QLabel>([&](QLabel *l) { return plain(l->text()).startsWith(plain(text)); });
    // Climbs from the label through its parents to the nearest button around it. With no matching
    // label the loop does not start and the answer is false.
    for (QWidget *up = label; up; up = up->parentWidget()) {
        if (auto *button = qobject_cast<QAbstractButton *>(up)) {
            click(button);
            return true;
        }
    }
    return false;
}

QFileDialog *shownFileDialog()
{
    return shown<QFileDialog>();
}

bool chooseInFileDialog(const QString &path)
{
    QFileDialog *dialog = shownFileDialog();
    if (!dialog)
        return false;
    // This is the object name of the name field in Qt's own file dialog; a native dialog of the
    // platform has no such child, and the call then returns false.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return false;
    // The window manager would give the new dialog the keyboard; the offscreen platform has none.
    QApplication::setActiveWindow(dialog);
    click(edit);
    retype(edit, path);
    // The name field completes as it is typed; its list takes the first Enter.
    if (QCompleter *completer = edit->completer(); completer && completer->popup() && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
}

QMenu *shownMenu()
{
    return shown<QMenu>();
}

bool clickMenuEntry(const QString &text)
{
    QMenu *menu = shownMenu();
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (plain(action->text()).startsWith(plain(text))) {
            // A QMenu paints its entries itself and has no widget for each, so the click goes to
            // the middle of the entry's rectangle inside the menu.
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return true;
        }
    }
    return false;
}

bool clickButtonThenMenuEntry(QWidget *button, const QString &entry)
{
    if (!button)
        return false;
    // Shared with both timers, because the second can fire five seconds from now, after this call
    // has given up waiting and returned; a plain local flag would be gone by then.
    auto clicked = std::make_shared<bool>(false);
    // A menu's own loop may run inside the press: the entry is clicked from a timer in it.
    QTimer::singleShot(100, qApp, [clicked, entry] { *clicked = clickMenuEntry(entry); });
    // A menu that never came would hold the press for ever.
    QTimer::singleShot(5000, qApp, [clicked] {
        if (QMenu *menu = shownMenu(); menu && !*clicked)
            menu->close();
    });
    click(button);
    // A menu that pops up without a loop of its own is answered after the press.
    return QTest::qWaitFor([clicked] { return *clicked; }, 1000);
}

void retype(QWidget *edit, const QString &text)
{
    // The key events go to the field directly, with focus given first as a mouse click would. An
    // empty text leaves the field cleared.
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void keepScreenshot(QWidget *window, const QString &name)
{
    if (!window)
        return;
    const QString file = QDir(QStringLiteral(QUENDRAL_GUI_SHOT_DIR)).filePath(QStringLiteral("gui_%1.png").arg(name));
    // A picture that cannot be saved is a warning, so it does not decide the result of a test.
    if (!window->grab().save(file, "PNG"))
        qWarning("could not keep the screenshot %s", qPrintable(file));
}

} // namespace quendral::gui
