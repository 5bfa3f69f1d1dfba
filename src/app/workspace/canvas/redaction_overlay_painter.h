#pragma once

#include "workspace/canvas/canvas_mapping.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace quendral {

class ManualRedactionCanvasState;

// Paints every black-out of a page over its laid-out image: detected rectangles (filled when
// enabled, indigo outline when disabled, red outline when removed; turned by their angle),
// then drawn ones (filled, or red outline when removed), then the one being drawn.
// Nothing without a valid mapping. The widget's paintEvent calls only this, so a test can
// paint onto a QImage.
void paintRedactionOverlay(QPainter &painter, const ManualRedactionCanvasState &state, const CanvasMapping &mapping,
                           const std::optional<QRectF> &currentRect);

} // namespace quendral
