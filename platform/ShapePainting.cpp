/*
 * Draws shapes on a painter the caller has already opened: an ellipse as an antialiased path, and
 * a convex polygon as one-pixel-high runs, one for each row. The ellipse leaves its pen, brush and
 * render hint set on the painter, while the polygon fill puts the painter's state back.
 */
#include "ShapePainting.h"

#include "QtBridge.h"
#include "TShape.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

void PaintEllipse(QPainter& painter, const TRectF& box) {
    const float half = TShape::StrokeThickness() / 2;
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ToQtColor(TShape::StrokeColor()), TShape::StrokeThickness());
    painter.setPen(pen);
    painter.setBrush(ToQtColor(TShape::FillColor()));
    // A pen is centred on its path, so the path is drawn in by half the stroke to keep the outline
    // inside box.
    painter.drawEllipse(ToQt(TRectF{box.Left + half, box.Top + half, box.Right - half, box.Bottom - half}));
}

void FillByPixelCentres(QPainter& painter, const QPolygonF& devicePolygon, const QColor& color) {
    const QRectF box = devicePolygon.boundingRect();
    const int n = int(devicePolygon.size());
    painter.save();
    // The polygon is in device pixels, so the painter's transform is dropped and the pixel ratio
    // Qt still applies is divided out: one unit is then one physical pixel.
    painter.resetTransform();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.scale(1 / dpr, 1 / dpr);
    // With top 2.3 and bottom 5.5, ceil(1.8) = 2 and floor(5.0) = 5, so rows 2 to 5 are visited.
    const int firstRow = int(std::ceil(box.top() - 0.5));
    const int lastRow = int(std::floor(box.bottom() - 0.5));
    for (int row = firstRow; row <= lastRow; ++row) {
        // Where the row's centre line crosses the polygon's edges.
        const double yc = row + 0.5;
        double left = 1e300;
        double right = -1e300;
        for (int i = 0; i < n; ++i) {
            const QPointF a = devicePolygon[i];
            const QPointF b = devicePolygon[(i + 1) % n];
            if ((yc < a.y() && yc < b.y()) || (yc > a.y() && yc > b.y())) {
                continue;
            }
            // An edge lying on the centre line would divide by zero below; both its ends count
            // instead.
            if (a.y() == b.y()) {
                left = std::min({left, a.x(), b.x()});
                right = std::max({right, a.x(), b.x()});
                continue;
            }
            const double x = a.x() + (yc - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const int firstColumn = int(std::ceil(left - 0.5));
        const int lastColumn = int(std::floor(right - 0.5));
        if (lastColumn >= firstColumn) {
            painter.fillRect(QRect(firstColumn, row, lastColumn - firstColumn + 1, 1), color);
        }
    }
    painter.restore();
}
