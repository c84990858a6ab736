#pragma once

#include "Geometry.h"

class QPainter;

// Fills and outlines the ellipse inscribed in box with a shape's brushes; the outline lies inside the box.
void PaintEllipse(QPainter& painter, const TRectF& box);

class QColor;
class QPolygonF;

// Fills the pixels whose centres lie inside a convex polygon given in device pixels, and no others.
// Qt's own aliased fill shifts by part of a pixel; thin strokes need the exact rule to land where their
// geometry says.
void FillByPixelCentres(QPainter& painter, const QPolygonF& devicePolygon, const QColor& color);
