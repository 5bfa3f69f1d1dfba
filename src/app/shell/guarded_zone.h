#pragma once

#include <QApplication>
#include <QCoroTask>
#include <QString>

#include <exception>

namespace quendral {

// One debug-log line: "FATAL ERROR:\n", the error, "\n\n" and the stack trace (the current
// one when none is given). Uncaught errors end here and nowhere else: nothing is shown.
void _reportFatalError(const QString &error, const QString &stackTrace = {});

// The readable text of a caught exception.
QString describeException(const std::exception_ptr &error);

// Toolkit messages: the previous handler prints them as before; critical and fatal ones are
// also reported. A fatal message still ends the process. An uncaught exception that reaches
// std::terminate is logged before the abort. Installing twice installs once.
void installErrorHooks();

// Starts a task nobody awaits: its failure is reported instead of being lost in the task.
void startGuarded(QCoro::Task<> task);

// Catches what an event handler, slot or timer throws, reports it and lets the loop go on.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace quendral
