#include "TEllipse.h"

#include "ShapePainting.h"

void TEllipse::Paint(QPainter& painter) const {
    PaintEllipse(painter, *this, TRectF{0, 0, Width(), Height()});
}
