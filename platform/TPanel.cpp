#include "TPanel.h"

#include "Canvas.h"
#include "DrawnPainting.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor kBorder(0xB4, 0xB4, 0xB4);
const QColor kFill(0xF4, 0xF4, 0xF4);
const QColor kStroke(0x3C, 0x64, 0xB4);

} // namespace

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) {
    SetSize(120, 100);
}

void TPanel::Paint(TCanvas& canvas) const {
    QPainter& painter = canvas.Painter();
    PaintPanel(painter, Width(), Height());
    if (m_strokes.empty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(kStroke, 1, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (const TDashedStroke& stroke : m_strokes) {
        painter.drawLine(QPointF(stroke.From.X, stroke.From.Y), QPointF(stroke.To.X, stroke.To.Y));
    }
    painter.setFont(LabelFont());
    painter.setPen(kStroke);
    for (std::size_t i = 0; i < m_strokes.size(); ++i) {
        if (!m_strokes[i].Label.empty()) {
            const TRectF& r = m_labelRects[i];
            painter.drawText(QRectF(r.Left, r.Top, r.Width(), r.Height()), Qt::AlignCenter,
                             QString::fromStdString(m_strokes[i].Label));
        }
    }
    painter.restore();
}

TRectF TPanel::PaintRect() const {
    return m_strokes.empty() ? TControl::PaintRect() : TControl::PaintRect().United(m_strokeBounds);
}

void TPanel::SetStrokes(std::vector<TDashedStroke> strokes) {
    if (strokes == m_strokes) {
        return;
    }
    const TRectF old = HostBounds();
    m_strokes = std::move(strokes);
    // The surface repaints a drawn control where its paint rectangle is damaged, so the rectangle takes
    // in every stroke and text, which may lie well beyond the box.
    m_strokeBounds = {};
    m_labelRects.clear();
    const QFontMetricsF metrics(LabelFont());
    for (const TDashedStroke& stroke : m_strokes) {
        const TRectF line{std::min(stroke.From.X, stroke.To.X), std::min(stroke.From.Y, stroke.To.Y),
                          std::max(stroke.From.X, stroke.To.X), std::max(stroke.From.Y, stroke.To.Y)};
        m_strokeBounds = m_strokeBounds.United(line.Inflated(2));
        TRectF label;
        if (!stroke.Label.empty()) {
            // The text's box centred on the line's extension before its start, clear of the start by a
            // few units whichever way the line runs.
            const float width = float(metrics.horizontalAdvance(QString::fromStdString(stroke.Label)));
            const float height = float(metrics.height());
            const float dx = stroke.To.X - stroke.From.X;
            const float dy = stroke.To.Y - stroke.From.Y;
            const float length = std::hypot(dx, dy);
            const float ux = length > 0 ? dx / length : 1;
            const float uy = length > 0 ? dy / length : 0;
            // How far from its centre the box reaches along the line.
            const float reach = std::fabs(ux) * width / 2 + std::fabs(uy) * height / 2;
            const float cx = stroke.From.X - ux * (reach + 4);
            const float cy = stroke.From.Y - uy * (reach + 4);
            label = {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
            m_strokeBounds = m_strokeBounds.United(label.Inflated(2));
        }
        m_labelRects.push_back(label);
    }
    if (TDrawingHost* host = HostSurface()) {
        host->ControlChanged(this, old, false);
    }
}

std::size_t TPanel::PlotCircle(TPointF position, float width, float height) {
    const std::size_t index = m_items.AddCircle(position, width, height);
    Plotted(index);
    return index;
}

std::size_t TPanel::PlotLabel(TPointF position, const std::string& text) {
    const std::size_t index = m_items.AddLabel(position, text);
    Plotted(index);
    return index;
}

std::size_t TPanel::PlotLine(TPointF position, float rotationAngle, float width, float height) {
    const std::size_t index = m_items.AddLine(position, rotationAngle, width, height);
    Plotted(index);
    return index;
}

void TPanel::ClearItems() {
    if (m_items.Empty()) {
        return;
    }
    m_items = TItemStore();
    if (TDrawingHost* host = HostSurface()) {
        host->ItemsCleared(this);
    }
}

void TPanel::Plotted(std::size_t index) {
    if (TDrawingHost* host = HostSurface()) {
        host->ItemPlotted(this, index);
    }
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
