/*
 * Maps a drawn kind to its paint function, working from plain values alone; text and font matter
 * only to labels.
 */
#include "DrawnPainting.h"

#include <QGuiApplication>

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
    // Listed without a default, so that compilers which check enum switches can point out a kind
    // added later.
    case TDrawnKind::Nothing:
        break;
    }
}
