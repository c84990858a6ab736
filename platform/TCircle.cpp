#include "TCircle.h"

#include "Canvas.h"

#include "ShapePainting.h"

#include <algorithm>

void TCircle::Paint(TCanvas& canvas) const {
    QPainter& painter = canvas.Painter();
    const float d = std::min(Width(), Height());
    const float left = (Width() - d) / 2;
    const float top = (Height() - d) / 2;
    PaintEllipse(painter, *this, TRectF{left, top, left + d, top + d});
}
