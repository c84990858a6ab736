#include "DrawnPainting.h"

#include "TCircle.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TLine.h"
#include "TPanel.h"

#include <QGuiApplication>

TDrawnKind DrawnKindOf(const TControl& control) {
    // Subclasses first: a circle and a line are shapes too.
    if (dynamic_cast<const TLabel*>(&control)) {
        return TDrawnKind::Label;
    }
    if (dynamic_cast<const TLine*>(&control)) {
        return TDrawnKind::Line;
    }
    if (dynamic_cast<const TCircle*>(&control)) {
        return TDrawnKind::Circle;
    }
    if (dynamic_cast<const TEllipse*>(&control)) {
        return TDrawnKind::Ellipse;
    }
    if (dynamic_cast<const TPanel*>(&control)) {
        return TDrawnKind::Panel;
    }
    return TDrawnKind::Nothing;
}

QFont LabelFont() {
    return QGuiApplication::font();
}

void PaintDrawn(QPainter& painter, TDrawnKind kind, float width, float height, const QString& text,
                const QFont& font) {
    switch (kind) {
    case TDrawnKind::Panel:
        PaintPanel(painter, width, height);
        break;
    case TDrawnKind::Label:
        PaintLabel(painter, width, height, text, font);
        break;
    case TDrawnKind::Circle:
        PaintCircle(painter, width, height);
        break;
    case TDrawnKind::Ellipse:
        PaintEllipseShape(painter, width, height);
        break;
    case TDrawnKind::Line:
        PaintLine(painter, width, height);
        break;
    case TDrawnKind::Nothing:
        break;
    }
}
