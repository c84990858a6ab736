/*
 * Draws an ellipse over the control's whole box through a free function that needs only a painter
 * and a size.
 */
#include "TEllipse.h"

#include "Canvas.h"

#include "DrawnPainting.h"
#include "ShapePainting.h"

void TEllipse::Paint(TCanvas& canvas) const {
    PaintEllipseShape(canvas.Painter(), Width(), Height());
}

void PaintEllipseShape(QPainter& painter, float width, float height) {
    PaintEllipse(painter, TRectF{0, 0, width, height});
}
