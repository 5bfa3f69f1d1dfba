#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

namespace quendral {

// What the workspace asks of the window, kept behind small interfaces so the controller runs
// without one. Every dialog is awaited through open(), never exec(): a nested event loop would
// run a hand-over inside the dialog.

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The open-file dialog for pdf, png, jpg and jpeg, several files at once. Empty when
    // cancelled; throws when the dialog itself fails.
    virtual QCoro::Task<QStringList> pickDocuments() = 0;
};

// Modal questions. An answer of false also means the route was closed without one.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual QCoro::Task<bool> confirm(QString title, QString body, QString noLabel, QString yesLabel) = 0;
    // A warning with one button that neither Escape nor a click outside closes; completes
    // with true when the button was pressed, false when the route was closed from outside.
    virtual QCoro::Task<bool> acknowledge(QString title, QString body, QString buttonLabel) = 0;
};

// Snack bars are queued and shown one after another.
class SnackBarHost {
public:
    virtual ~SnackBarHost() = default;
    virtual void showSnackBar(const QString &text, std::chrono::milliseconds duration, bool floating) = 0;
    // Removes the one on screen and every queued one.
    virtual void clearSnackBars() = 0;
};

// The routes above the shell: dialogs, sheets and pushed screens.
class Navigator {
public:
    virtual ~Navigator() = default;
    virtual bool canPop() const = 0;
    // Closes the topmost route only.
    virtual void popTop() = 0;
    // Closes every route above the first one.
    virtual void popToFirst() = 0;
};

} // namespace quendral
