#include "TPanel.h"

#include "Canvas.h"
#include "DrawnPainting.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

const QColor kBorder(0xB4, 0xB4, 0xB4);
const QColor kFill(0xF4, 0xF4, 0xF4);

} // namespace

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) {
    SetSize(120, 100);
}

void TPanel::Paint(TCanvas& canvas) const {
    PaintPanel(canvas.Painter(), Width(), Height());
}

void PaintPanel(QPainter& painter, float width, float height) {
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(kBorder, 0));
        painter.setBrush(kFill);
        painter.drawRect(QRectF(0, 0, width - 1, height - 1));
        return;
    }
    // The box goes to whole device pixels and its border is the outermost ring of them, so at a
    // fractional scale the border neither falls between two rows nor vanishes under the fill.
    const QRectF device = toDevice.mapRect(QRectF(0, 0, width, height));
    const int left = int(std::lround(device.left()));
    const int top = int(std::lround(device.top()));
    const int right = int(std::lround(device.right()));
    const int bottom = int(std::lround(device.bottom()));
    if (right <= left || bottom <= top) {
        return;
    }
    // The device transform also holds where the painted widget sits in the window, which the world
    // transform set below does not replace.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform scaled = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
    const QPointF shift(toDevice.dx() - scaled.dx(), toDevice.dy() - scaled.dy());
    const QRectF box = QRectF(left, top, right - left, bottom - top).translated(-shift);
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.fillRect(box, kBorder);
    painter.fillRect(box.adjusted(1, 1, -1, -1), kFill);
    painter.restore();
}
