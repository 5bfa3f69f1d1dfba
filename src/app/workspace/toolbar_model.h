#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace quendral {

class WorkspaceController;

enum class ToolbarAction { scan, draw, fit, exportPdf, redact, undo, clearPage, none };

struct ToolbarChip {
    ToolbarAction action = ToolbarAction::none;
    QColor colour;
    QString icon; // a theme icon name
    QString label;
    bool enabled = true; // false: no action, taps ignored
    bool active = false;
    bool loading = false;
};

// What the floating toolbar shows, worked out from the workspace, its canvases and the engine.
struct ToolbarModel {
    QList<ToolbarChip> chips; // in row order; the badge sits before Clear page
    std::optional<QString> badge;
    std::optional<QString> lastExportName;

    static ToolbarModel build(const WorkspaceController &workspace, bool resultsView);
};

} // namespace quendral
