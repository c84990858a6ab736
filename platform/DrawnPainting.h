#pragma once

// A drawn control's painting as a function of plain values, so that a copy of what a surface shows,
// taken on the thread that owns the controls, can be painted on another thread while the controls
// go on changing. Qt-facing; the keeping layer reaches it through lovremina_platform_qt.

#include <QFont>
#include <QString>

class QPainter;

enum class TDrawnKind : unsigned char { Nothing, Panel, Label, Circle, Ellipse, Line };

// The font labels are drawn in. Taken on the controls' thread, it may be used on any other.
QFont LabelFont();

// Paints what a control of that kind and size paints in its own coordinates; text is a label's.
void PaintDrawn(QPainter& painter, TDrawnKind kind, float width, float height, const QString& text,
                const QFont& font);

// The painting of each kind, which the controls' Paint also run.
void PaintPanel(QPainter& painter, float width, float height);
void PaintLabel(QPainter& painter, float width, float height, const QString& text, const QFont& font);
void PaintLine(QPainter& painter, float width, float height);
void PaintCircle(QPainter& painter, float width, float height);
void PaintEllipseShape(QPainter& painter, float width, float height);
