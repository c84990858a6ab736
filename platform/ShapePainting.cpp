#include "ShapePainting.h"

#include "QtBridge.h"
#include "TShape.h"

#include <QPainter>

void PaintEllipse(QPainter& painter, const TShape& shape, const TRectF& box) {
    const float half = shape.StrokeThickness() / 2;
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ToQtColor(shape.StrokeColor()), shape.StrokeThickness());
    painter.setPen(pen);
    painter.setBrush(ToQtColor(shape.FillColor()));
    painter.drawEllipse(ToQt(TRectF{box.Left + half, box.Top + half, box.Right - half, box.Bottom - half}));
}
