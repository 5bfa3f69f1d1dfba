/*
 * Works out the toolbar afresh from the workspace on each call and keeps no state between calls.
 * Chips are appended in the order of the row, and those that depend on the view or on something to
 * act on are left out when they do not apply. Nothing is carried out here: a chip only names its
 * action.
 */
#include "workspace/toolbar_model.h"

#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/workspace_controller.h"

namespace quendral {

namespace {

// Label colours, each at least 4.5:1 on the toolbar's fill and on its own chip's tint.
const QColor kIndigo(0xA5, 0xB4, 0xFC);
const QColor kLightSlate(0x94, 0xA3, 0xB8);
const QColor kPaleSlate(0xCB, 0xD5, 0xE1);
const QColor kRed(0xF8, 0x71, 0x71);
const QColor kPaleRed(0xFC, 0xA5, 0xA5);
const QColor kGreen(0x22, 0xC5, 0x5E);
const QColor kOrange(0xFB, 0x92, 0x3C);

// Fills in what differs from chip to chip; enabled, active and loading keep their defaults until
// build() changes them.
ToolbarChip chip(ToolbarAction action, const QColor &colour, const QString &icon, const QString &label)
{
    ToolbarChip c;
    c.action = action;
    c.colour = colour;
    c.icon = icon;
    c.label = label;
    return c;
}

} // namespace

ToolbarModel ToolbarModel::build(const WorkspaceController &workspace, bool resultsView)
{
    ToolbarModel model;
    const bool drawing = workspace._isManualRedactActive();

    if (!resultsView)
        model.chips.append(chip(ToolbarAction::scan, kIndigo, QStringLiteral("document-scan"), QStringLiteral("Scan")));

    // Both forms carry the same action; only the look and the active flag tell whether drawing is
    // on.
    ToolbarChip draw = drawing ? chip(ToolbarAction::draw, kPaleRed, QStringLiteral("draw-freehand"), QStringLiteral("Done"))
                               : chip(ToolbarAction::draw, kLightSlate, QStringLiteral("document-edit"), QStringLiteral("Draw"));
    draw.active = drawing;
    model.chips.append(draw);

    // The label names the other state: a page fitted to the screen offers "Full", an unfitted one
    // "Fit".
    model.chips.append(workspace.fitToScreen()
                           ? chip(ToolbarAction::fit, kPaleSlate, QStringLiteral("zoom-fit-best"), QStringLiteral("Full"))
                           : chip(ToolbarAction::fit, kPaleSlate, QStringLiteral("zoom-original"), QStringLiteral("Fit")));

    ToolbarChip exportChip = chip(ToolbarAction::exportPdf, kGreen, QStringLiteral("document-share"), QStringLiteral("Export"));
    const bool busy = workspace.bridge().busy();
    // Saving is tested before the busy engine, so its label wins when both apply. Either way the
    // chip keeps its place in the row but takes no taps.
    if (workspace.isExporting()) {
        exportChip.label = QStringLiteral("Saving");
        exportChip.loading = true;
        exportChip.enabled = false;
    } else if (busy) {
        const QString progress = workspace.bridge().progressLabel();
        exportChip.label = progress.isEmpty() ? QStringLiteral("Redacting…") : progress;
        exportChip.loading = true;
        exportChip.enabled = false;
    }
    model.chips.append(exportChip);

    if (resultsView)
        model.chips.append(chip(ToolbarAction::redact, kIndigo, QStringLiteral("document-edit-sign"), QStringLiteral("Redact")));

    const ManualRedactionCanvasState *current = workspace.currentCanvas();
    if (current && current->canUndo())
        model.chips.append(chip(ToolbarAction::undo, kOrange, QStringLiteral("edit-undo"), QStringLiteral("Undo")));

    qsizetype active = 0;
    qsizetype total = 0;
    bool anyClearable = false;
    // The counts and anyClearable cover the canvases of all pages, not just the current one.
    for (int page = 0; page < workspace.pageCount(); ++page) {
        const ManualRedactionCanvasState *canvas = workspace.canvasAt(page);
        if (!canvas)
            continue;
        const QList<Redaction> boxes = canvas->redactions();
        for (const Redaction &box : boxes) {
            active += box.isActive() ? 1 : 0;
            // Clear page has something to take: a drawn box, or a detected one showing.
            anyClearable = anyClearable || box.isDrawn() || box.isActive();
        }
        total += boxes.size();
    }
    // The badge appears only when some box is inactive: 3 active of 5 gives "3/5", while 5 of 5 or
    // no boxes at all gives no badge.
    if (active < total)
        model.badge = QStringLiteral("%1/%2").arg(active).arg(total);
    if (anyClearable)
        model.chips.append(chip(ToolbarAction::clearPage, kRed, QStringLiteral("edit-reset"), QStringLiteral("Clear page")));

    // The name stands for the pages as they are: once the black-outs change it is stale.
    if (const std::optional<QString> &path = workspace.lastExportPath(); path && !workspace.hasUnexportedWork())
        model.lastExportName = fileNameOfPath(*path);
    return model;
}

} // namespace quendral
