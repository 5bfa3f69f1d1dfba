#pragma once

#include <memory>

namespace quendral {

class DocumentPickerScreen;
class ExportFlowController;
class LibraryService;
class Printer;
class Sharer;

// Gives the screen's Export chip its two operations: the export flow on the screen's own
// dialogs, the process's settings, clock and the given library. A null printer means printing
// is not available; a null sharer makes Share fail.
ExportFlowController *attachExportFlow(DocumentPickerScreen &screen, std::shared_ptr<Printer> printer,
                                       std::shared_ptr<Sharer> sharer, LibraryService &library);

} // namespace quendral
