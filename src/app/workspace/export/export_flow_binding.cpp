/*
 * Builds an export flow controller for a screen from widget dialogs, the given printer and sharer,
 * and the process-wide settings and clock, then installs its hooks in the screen's workspace
 * controller.
 */
#include "workspace/export/export_flow_binding.h"

#include "base/clock.h"
#include "services/settings/redaction_settings.h"
#include "workspace/document_picker_screen.h"
#include "workspace/export/export_flow_controller.h"
#include "workspace/export/widget_export_dialogs.h"

namespace quendral {

ExportFlowController *attachExportFlow(DocumentPickerScreen &screen, std::shared_ptr<Printer> printer,
                                       std::shared_ptr<Sharer> sharer, LibraryService &library)
{
    ExportFlowPorts ports;
    ports.dialogs = std::make_shared<WidgetExportDialogs>(&screen, screen.navigator());
    ports.printer = std::move(printer);
    ports.sharer = std::move(sharer);
    // The workspace controller becomes the flow's QObject parent and deletes it, so the caller
    // must not.
    auto *flow = new ExportFlowController(screen.controller(), ExportFlowServices::real(library), std::move(ports),
                                          RedactionSettings::instance(), Clock::system());
    flow->install();
    return flow;
}

} // namespace quendral
