#pragma once

// What a drawn control paints on: a Qt painter, already mapped to the control's own coordinates. Only
// platform sources include this.

#include <QPainter>

class TCanvas {
public:
    explicit TCanvas(QPainter& painter) : m_painter(painter) {}
    QPainter& Painter() const { return m_painter; }

private:
    QPainter& m_painter;
};
