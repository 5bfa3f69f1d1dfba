#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QFileDialog;
class QMenu;

namespace quendral::gui {

// What a person sees: every widget shown on screen, in every window (dialogs and menus too).
QList<QWidget *> shownWidgets();

template <typename T> T *shown(const std::function<bool(T *)> &wanted = {})
{
    for (QWidget *widget : shownWidgets()) {
        if (auto *typed = qobject_cast<T *>(widget); typed && (!wanted || wanted(typed)))
            return typed;
    }
    return nullptr;
}

QWidget *shownNamed(const QString &objectName);
// A shown, enabled button whose text (without mnemonics and spacing) starts with `text`, or
// whose tooltip or accessible name is `text`.
QAbstractButton *shownButton(const QString &text);
// The text of every shown label and button, for failure messages and text checks.
QStringList shownTexts();
bool textShown(const QString &fragment);

// A left click in the middle of the widget (or at `at`), as the mouse does it.
void click(QWidget *widget, QPoint at = QPoint(-1, -1));
// Clicks the shown button; false when there is none.
bool clickButton(const QString &text);
// Clicks the button that holds a label starting with `text` (a sheet's choice rows).
bool clickButtonLabelled(const QString &text);

// The shown file dialog: types the path into its name field and presses Enter.
QFileDialog *shownFileDialog();
bool chooseInFileDialog(const QString &path);

// A shown pop-up menu, and a click on its entry that starts with `text`.
QMenu *shownMenu();
bool clickMenuEntry(const QString &text);
// Clicks a button whose menu runs its own event loop, then the entry, from inside that loop.
bool clickButtonThenMenuEntry(QWidget *button, const QString &entry);

// Replaces the text of a line edit as a person does: select all, type, nothing else.
void retype(QWidget *edit, const QString &text);

// A picture of the window, kept under the build folder as gui_<name>.png.
void keepScreenshot(QWidget *window, const QString &name);

} // namespace quendral::gui
