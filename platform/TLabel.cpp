#include "TLabel.h"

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
    SetHitTest(false);
    SetAccessibleRole(TAccessibleRole::StaticText);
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

void TLabel::Paint(QPainter& painter) const {
    if (m_text.empty()) {
        return;
    }
    const QFont font = QGuiApplication::font();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(ToQt(m_text), font);
    layout.setTextOption(option);
    layout.beginLayout();
    // Keep the lines that fit the box's height, at least the first one; the rest is cut off.
    qreal height = 0;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(Width());
        if (lines > 0 && height + line.height() > Height()) {
            line.setPosition(QPointF(0, 1e9)); // laid out but never shown
            break;
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
    painter.setClipRect(QRectF(0, 0, Width(), Height()).adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    layout.draw(&painter, QPointF(0, (Height() - height) / 2));
}
