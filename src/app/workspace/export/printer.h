#pragma once

#include <QCoroTask>
#include <QString>

namespace quendral {

enum class PrintOutcome {
    Sent,        // the print program took the file and ended
    TimedOut,    // the wait ended at the limit; the print program is left to finish
    Unavailable, // no print program, or it could not be started
    Failed,      // the print program ended with an error
};

struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Failed;
    // For a failure: the first line the print program wrote (its reason), or empty.
    QString message;
};

// Sends a PDF to the desktop's printing system.
class Printer {
public:
    virtual ~Printer() = default;
    virtual QCoro::Task<PrintResult> print(QString pdfPath) = 0;
};

} // namespace quendral
