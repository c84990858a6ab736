#include "DrawnPainting.h"

#include "TCircle.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TLine.h"
#include "TPanel.h"

#include <QGuiApplication>

#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

TDrawnKind KindByCasting(const TControl& control) {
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

} // namespace

TDrawnKind DrawnKindOf(const TControl& control) {
    // A sheet holds a million items of a handful of classes: the answer is kept by class, as a chain
    // of casts for each item would cost more than the rest of copying it.
    static thread_local std::vector<std::pair<std::type_index, TDrawnKind>> known;
    const std::type_index type(typeid(control));
    for (const auto& [seen, kind] : known) {
        if (seen == type) {
            return kind;
        }
    }
    const TDrawnKind kind = KindByCasting(control);
    known.emplace_back(type, kind);
    return kind;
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
