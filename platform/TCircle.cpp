/*
 * Draws the largest circle that fits the box, centred in it: 30 by 20 gives diameter 20, left 5
 * and top 0.
 */
#include "TCircle.h"

#include "Canvas.h"

#include "DrawnPainting.h"
#include "ShapePainting.h"

#include <algorithm>

void TCircle::Paint(TCanvas& canvas) const {
    PaintCircle(canvas.Painter(), Width(), Height());
}

void PaintCircle(QPainter& painter, float width, float height) {
    const float d = std::min(width, height);
    const float left = (width - d) / 2;
    const float top = (height - d) / 2;
    PaintEllipse(painter, TRectF{left, top, left + d, top + d});
}
