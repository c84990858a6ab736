#include "TCircle.h"

#include "ShapePainting.h"

#include <algorithm>

void TCircle::Paint(QPainter& painter) const {
    const float d = std::min(Width(), Height());
    const float left = (Width() - d) / 2;
    const float top = (Height() - d) / 2;
    PaintEllipse(painter, *this, TRectF{left, top, left + d, top + d});
}
