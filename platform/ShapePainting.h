#pragma once

#include "Geometry.h"

class QPainter;
class TShape;

// Fills and outlines the ellipse inscribed in box; the outline lies inside the box.
void PaintEllipse(QPainter& painter, const TShape& shape, const TRectF& box);
