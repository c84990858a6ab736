#include "TPanel.h"

#include <QPainter>

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) {
    SetSize(120, 100);
}

void TPanel::Paint(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0xB4, 0xB4, 0xB4), 0));
    painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
    painter.drawRect(QRectF(0, 0, Width() - 1, Height() - 1));
}
