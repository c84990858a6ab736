#include "TLabel.h"

#include "Canvas.h"

#include "Accessibility.h"
#include "QtBridge.h"
#include "SurfaceWidget.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    SetSize(120, 17);
}

// The captions of the bars are read out as static text; plotted labels are summed up by their chart
// instead, as a million of them would read as noise.
TAccessibleRole TLabel::AccessibleRole() const {
    return IsItem() ? TAccessibleRole::None : TAccessibleRole::StaticText;
}

std::string TLabel::AccessibleText() const {
    return AccessibleName().empty() ? m_text : AccessibleName();
}

void TLabel::SetText(const std::string& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    Repaint();
    if (m_accessibleLive && QAccessible::isActive()) {
        NotifyAccessible(SurfaceWidget::AccessibleFor(this), QAccessible::NameChanged);
    }
}

void TLabel::Paint(TCanvas& canvas) const {
    QPainter& painter = canvas.Painter();
    if (m_text.empty()) {
        return;
    }
    const QFont font = QGuiApplication::font();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(ToQt(m_text), font);
    layout.setTextOption(option);
    layout.beginLayout();
    // Keep the lines that fit the box's height, at least the first one; the rest is cut off and never
    // laid out. Each kept line is drawn by itself, so nothing depends on where the others would go.
    qreal height = 0;
    int shown = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(Width());
        if (shown > 0 && height + line.height() > Height()) {
            break;
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++shown;
    }
    layout.endLayout();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
    painter.setClipRect(QRectF(0, 0, Width(), Height()).adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    const QPointF origin(0, (Height() - height) / 2);
    for (int i = 0; i < shown; ++i) {
        layout.lineAt(i).draw(&painter, origin);
    }
}
