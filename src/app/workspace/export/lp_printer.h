#pragma once

#include "printer.h"
#include "base/clock.h"

#include <chrono>

namespace quendral {

// Prints through CUPS's `lp`. The wait ends at the limit, but the print program is never
// stopped: it keeps a lifetime of its own and is reaped when it ends, even after this
// printer has gone.
class LpPrinter final : public Printer {
public:
    static constexpr std::chrono::milliseconds defaultLimit{60'000};

    explicit LpPrinter(Delay &delay = Delay::system(), std::chrono::milliseconds limit = defaultLimit);

    QCoro::Task<PrintResult> print(QString pdfPath) override;

private:
    Delay *m_delay;
    std::chrono::milliseconds m_limit;
};

} // namespace quendral
