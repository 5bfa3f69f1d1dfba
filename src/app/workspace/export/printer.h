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

// Sends a PDF to the desktop's printing system.
class Printer {
public:
    virtual ~Printer() = default;
    virtual QCoro::Task<PrintOutcome> print(QString pdfPath) = 0;
};

} // namespace quendral
