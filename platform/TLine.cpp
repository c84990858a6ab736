#include "TLine.h"

#include "Canvas.h"

#include "DrawnPainting.h"
#include "QtBridge.h"
#include "ShapePainting.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

TLine::Stroke TLine::StrokeFor(float width, float height, float thickness, double scale) {
    // The box is first shrunk by half the display scale on every side. A box thinner than that keeps a
    // sliver 0.02 wide about its middle, so the stroke still has a direction.
    Stroke s;
    double left = scale / 2;
    double right = width - scale / 2;
    if (right - left < 0.01) {
        left = width / 2.0 - 0.01;
        right = width / 2.0 + 0.01;
    }
    const double top = scale / 2;
    const double bottom = height - scale / 2;
    if (bottom - top <= thickness) {
        // Pulling both ends in by half the thickness would leave nothing.
        s.IsStub = true;
        s.StubX = width / 2.0;
        s.StubY = height / 2.0;
        return s;
    }
    const double dx = right - left;
    const double dy = bottom - top;
    const double length = std::hypot(dx, dy);
    const double pull = thickness / 2.0 / length;
    s.X1 = left + dx * pull;
    s.Y1 = top + dy * pull;
    s.X2 = right - dx * pull;
    s.Y2 = bottom - dy * pull;
    return s;
}

TRectF TLine::PaintRect() const {
    const float t = StrokeThickness();
    return TRectF{0, 0, Width(), Height()}.Inflated(t + 1);
}

void TLine::Paint(TCanvas& canvas) const {
    PaintLine(canvas.Painter(), Width(), Height());
}

void PaintLine(QPainter& painter, float width, float height) {
    using Stroke = TLine::Stroke;
    constexpr float thickness = TLine::StrokeThickness();
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Stroke s = TLine::StrokeFor(width, height, thickness, scale);
    const QColor color = ToQtColor(TLine::StrokeColor());
    // Thin strokes stay crisp: a pixel is drawn when its centre lies inside what the pen covers.
    if (s.IsStub) {
        // A dot one stroke thick, on whole device pixels about the stub's centre.
        const QPointF centre = painter.transform().map(QPointF(s.StubX, s.StubY)) * scale;
        const int n = std::max(1, int(std::lround(thickness * scale)));
        const int x = int(std::floor(centre.x() - n / 2.0 + 0.5));
        const int y = int(std::floor(centre.y() - n / 2.0 + 0.5));
        painter.save();
        painter.resetTransform();
        painter.scale(1 / scale, 1 / scale);
        painter.fillRect(QRect(x, y, n, n), color);
        painter.restore();
        return;
    }
    const double length = std::hypot(s.X2 - s.X1, s.Y2 - s.Y1);
    const double half = thickness / 2.0;
    const double nx = -(s.Y2 - s.Y1) / length * half;
    const double ny = (s.X2 - s.X1) / length * half;
    const QPolygonF outline({QPointF(s.X1 + nx, s.Y1 + ny), QPointF(s.X2 + nx, s.Y2 + ny),
                             QPointF(s.X2 - nx, s.Y2 - ny), QPointF(s.X1 - nx, s.Y1 - ny)});
    // A fix centre lies on a half unit, which puts the centre line of a vertical track on the border
    // between two pixel columns; its slight slant would then hop it from one column to the other half
    // way down. Moving the stroke across itself by less than half a pixel, so that its middle sits where
    // a stroke of its width covers whole pixels, keeps it one straight band; a stroke already there
    // does not move.
    const QTransform toDevice = painter.transform() * QTransform::fromScale(scale, scale);
    const QPointF middle = toDevice.map(QPointF((s.X1 + s.X2) / 2, (s.Y1 + s.Y2) / 2));
    const QPointF along = toDevice.map(QPointF(s.X2, s.Y2)) - toDevice.map(QPointF(s.X1, s.Y1));
    const bool evenWidth = std::lround(thickness * scale) % 2 == 0;
    const auto snapped = [evenWidth](double v) { return evenWidth ? std::round(v) : std::floor(v) + 0.5; };
    const QPointF snap = std::fabs(along.x()) < std::fabs(along.y())
                             ? QPointF(snapped(middle.x()) - middle.x(), 0)
                             : QPointF(0, snapped(middle.y()) - middle.y());
    FillByPixelCentres(painter, toDevice.map(outline).translated(snap), color);
}
