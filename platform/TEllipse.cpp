#include "TEllipse.h"

#include "Canvas.h"

#include "ShapePainting.h"

void TEllipse::Paint(TCanvas& canvas) const {
    QPainter& painter = canvas.Painter();
    PaintEllipse(painter, *this, TRectF{0, 0, Width(), Height()});
}
