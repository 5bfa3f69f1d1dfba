#pragma once

class QWidget;

namespace quendral {

// The library entries carrying black-outs (status other than not redacted); 0 before init.
int shieldedDocumentCount();

// What the Scanner tab shows until the workspace screen is wired in: the dashboard.
QWidget *createScannerPlaceholder();

} // namespace quendral
