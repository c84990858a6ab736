#include "TLabel.h"

#include "Canvas.h"

#include "Accessibility.h"
#include "DrawnPainting.h"
#include "QtBridge.h"
#include "SurfaceWidget.h"

#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace {

const QColor kLabelTextColor(Qt::black);

struct LaidOut {
    int kept = 0;      // the lines that fit the box's height, at least the first one
    qreal height = 0;  // their height together
    bool more = false; // the text goes on past them
};

// Lays the text out in lines of the box's width and keeps the lines that fit its height; the rest is
// cut off and never laid out. Each kept line is drawn by itself, so nothing depends on where the others
// would go.
LaidOut LayOutLines(QTextLayout& layout, QTextOption::WrapMode wrap, qreal width, qreal boxHeight) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.beginLayout();
    LaidOut result;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (result.kept > 0 && result.height + line.height() > boxHeight) {
            result.more = true;
            break;
        }
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        ++result.kept;
    }
    layout.endLayout();
    return result;
}

} // namespace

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
    if (m_text.empty()) {
        return;
    }
    PaintLabel(canvas.Painter(), Width(), Height(), ToQt(m_text), LabelFont());
}

void PaintLabel(QPainter& painter, float width, float height, const QString& full, const QFont& font) {
    if (full.isEmpty()) {
        return;
    }
    // A layout shapes all of its text, and a text may be a long paste: only as much is laid out as the
    // box could show with a line to spare, reckoning a glyph no narrower than a quarter pixel. What is
    // drawn is the same, and whether the text goes on past the box is still seen.
    const qsizetype perLine = qsizetype(std::max(0.0f, width)) * 4 + 16;
    const qsizetype rows = qsizetype(std::max(0.0f, height) / QFontMetricsF(font).lineSpacing()) + 2;
    const QString text = full.size() > perLine * rows ? full.left(perLine * rows) : full;
    QTextLayout layout(text, font);
    const LaidOut lines = LayOutLines(layout, QTextOption::WordWrap, width, height);
    // Words wrap, and where the text goes on past the last line shown, that line is filled up to the
    // box's width and cut at a character. A word that wrapped to a line out of sight would otherwise
    // leave a short prefix followed by a long name showing the prefix alone.
    std::optional<QTextLayout> last;
    if (lines.more) {
        last.emplace(text.mid(layout.lineAt(lines.kept - 1).textStart()), font);
        LayOutLines(*last, QTextOption::WrapAnywhere, width, 0);
    }
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A fixed colour, not the desktop's: the window's panels are always light, and saved and printed
    // sheets must look the same whatever desktop they were made on.
    painter.setPen(kLabelTextColor);
    painter.setClipRect(QRectF(0, 0, width, height).adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    const QPointF origin(0, (height - lines.height) / 2);
    const int whole = last ? lines.kept - 1 : lines.kept;
    for (int i = 0; i < whole; ++i) {
        layout.lineAt(i).draw(&painter, origin);
    }
    if (last) {
        last->lineAt(0).draw(&painter, origin + QPointF(0, layout.lineAt(whole).y()));
    }
}
