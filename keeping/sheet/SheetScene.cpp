// A sheet as plain values and the files made from it.
//
// Sections: the copy (window's thread) · a track as a vector stroke. The pages and the files made from
// them are in SheetPages.cpp.

#include "SheetScene.h"

#include "NativeWidget.h"
#include "QtBridge.h"
#include "TCircle.h"
#include "TControl.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TLine.h"
#include "TPanel.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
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

// Which painting a drawn control does; Nothing for one that paints nothing of its own.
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

} // namespace

namespace {

constexpr double kMargin = 10; // units of free paper around everything drawn

// ---- The copy ----

// Where a drawn control's host widget lies in the window's client area.
QTransform HostToWindow(const TControl* control) {
    const TControl* host = control->Parent();
    while (host && !host->IsNative()) {
        host = host->Parent();
    }
    if (host && NativeWidget(host)) {
        const QWidget* widget = NativeWidget(host);
        const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
        return QTransform::fromTranslate(origin.x(), origin.y());
    }
    return {};
}

} // namespace

QRectF TSheetItem::Bounds() const {
    return ToChart().mapRect(QRectF(-reach, -reach, width + 2 * reach, height + 2 * reach));
}

QString TSheetScene::TextOf(const TSheetItem& item) const {
    return QString::fromUtf8(texts.data() + item.textAt, qsizetype(item.textLength));
}

TSheetCopy::TSheetCopy(const TSheetContent& content, TSheetTitle title) {
    m_scene.font = LabelFont();
    m_scene.title = std::move(title);
    if (content.Debrief) {
        m_scene.debrief = content.Debrief();
    }
    if (content.Ground) {
        m_scene.ground = content.Ground();
    }
    if (content.Planned) {
        m_scene.planned = content.Planned();
    }
    const QTransform chartHost = HostToWindow(content.Chart);
    m_windowToChart = (ToQt(content.Chart->LocalToHost()) * chartHost).inverted();
    m_roots.push_back({content.Chart, chartHost, 0, 0, &m_scene.chart, &m_chartLooks});
    if (content.Tracing) {
        const QTransform tracingHost = HostToWindow(content.Tracing);
        m_scene.hasTracing = true;
        m_scene.tracingPanel = Copy(content.Tracing, tracingHost);
        m_bounds = m_scene.tracingPanel.Bounds();
        m_roots.push_back({content.Tracing, tracingHost, 0, 0, &m_scene.depths, &m_depthLooks});
    }
    // The controls on the panels are copied now: the marker moves on. The items plotted over them
    // come a slice at a time.
    for (Root& root : m_roots) {
        root.end = root.panel->Items().Size();
        // Growing by doubling would copy half a million items in one turn near the end.
        root.out->reserve(root.panel->Controls().size() + root.end);
        for (const TControl* child : root.panel->Controls()) {
            CopyTree(child, root);
        }
    }
}

bool TSheetCopy::Continue(size_t count) {
    for (Root& root : m_roots) {
        for (; root.next < root.end && count > 0; ++root.next, --count) {
            const TSheetItem item = CopyPlotted(*root.panel, root.next, root.hostToWindow);
            m_bounds = m_bounds.united(item.Bounds());
            Add(root, item);
        }
    }
    return std::all_of(m_roots.begin(), m_roots.end(), [](const Root& r) { return r.next == r.end; });
}

QRectF TSheetCopy::Sheet() const {
    if (m_scene.chart.empty()) {
        return {};
    }
    const TSheetItem& sheet = m_scene.chart.front();
    return sheet.ToChart().mapRect(QRectF(0, 0, sheet.width, sheet.height));
}

size_t TSheetCopy::Left() const {
    size_t left = 0;
    for (const Root& root : m_roots) {
        left += root.end - root.next;
    }
    return left;
}

TSheetItem TSheetCopy::Placed(const QTransform& toHost, const QTransform& hostToWindow, float width,
                              float height, const TRectF& paintRect) {
    TSheetItem item;
    QTransform t = toHost * hostToWindow;
    t *= m_windowToChart;
    item.m11 = float(t.m11());
    item.m12 = float(t.m12());
    item.m21 = float(t.m21());
    item.m22 = float(t.m22());
    item.dx = float(t.dx());
    item.dy = float(t.dy());
    item.width = width;
    item.height = height;
    const TRectF& r = paintRect;
    item.reach = std::max({-r.Left, -r.Top, r.Right - item.width, r.Bottom - item.height, 0.0f});
    return item;
}

TSheetItem TSheetCopy::Copy(const TControl* control, const QTransform& hostToWindow) {
    TSheetItem item = Placed(ToQt(control->LocalToHost()), hostToWindow, control->Width(), control->Height(),
                             control->PaintRect());
    item.kind = DrawnKindOf(*control);
    if (item.kind == TDrawnKind::Label) {
        const std::string& text = static_cast<const TLabel*>(control)->Text();
        item.textAt = std::uint32_t(m_scene.texts.size());
        item.textLength = std::uint32_t(text.size());
        m_scene.texts += text;
    }
    return item;
}

// A plotted item is copied as the control of its kind placed where it lies would be.
TSheetItem TSheetCopy::CopyPlotted(const TPanel& panel, size_t index, const QTransform& hostToWindow) {
    const TItemStore& items = panel.Items();
    TSheetItem item = Placed(ToQt(panel.ItemToHost(index)), hostToWindow, items.Width(index),
                             items.Height(index), items.PaintRect(index));
    switch (items.Kind(index)) {
    case TItemKind::Circle:
        item.kind = TDrawnKind::Circle;
        break;
    case TItemKind::Line:
        item.kind = TDrawnKind::Line;
        break;
    case TItemKind::Label: {
        item.kind = TDrawnKind::Label;
        const std::string& text = items.Text(index);
        item.textAt = std::uint32_t(m_scene.texts.size());
        item.textLength = std::uint32_t(text.size());
        m_scene.texts += text;
        break;
    }
    }
    return item;
}

void TSheetCopy::CopyTree(const TControl* control, const Root& root) {
    if (control->IsNative() || !control->Visible()) {
        return;
    }
    const TSheetItem item = Copy(control, root.hostToWindow);
    m_bounds = m_bounds.united(item.Bounds());
    Add(root, item);
    for (const TControl* child : control->Controls()) {
        CopyTree(child, root);
    }
}

size_t TSheetCopy::LookOf(const TSheetItem& item) const {
    size_t hash =
        std::hash<std::string_view>()(std::string_view(m_scene.texts).substr(item.textAt, item.textLength));
    for (const float v :
         {item.m11, item.m12, item.m21, item.m22, item.dx, item.dy, item.width, item.height}) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 0x100000001B3ULL;
    }
    hash ^= size_t(item.kind);
    // The table takes the low bits, and a place in whole units leaves a float's low bits zero: every
    // bit is mixed into them.
    hash ^= hash >> 33U;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33U;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33U;
    return hash;
}

bool TSheetCopy::SameLook(const TSheetItem& a, const TSheetItem& b) const {
    const std::string_view texts(m_scene.texts);
    return a.kind == b.kind && a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 &&
           a.dx == b.dx && a.dy == b.dy && a.width == b.width && a.height == b.height && a.reach == b.reach &&
           texts.substr(a.textAt, a.textLength) == texts.substr(b.textAt, b.textLength);
}

void TSheetCopy::Add(const Root& root, const TSheetItem& item) {
    std::vector<TSheetItem>& out = *root.out;
    Looks& looks = *root.looks;
    if (looks.places.size() < 2 * (looks.used + 1)) {
        Rebuild(root, std::max<size_t>(1024, 2 * (looks.used + 1)));
    }
    out.push_back(item);
    const auto at = std::uint32_t(out.size());
    const size_t mask = looks.places.size() - 1;
    for (size_t slot = LookOf(item) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t& held = looks.places[slot];
        if (held == 0) {
            held = at;
            ++looks.used;
            break;
        }
        if (SameLook(out[held - 1], item)) {
            out[held - 1].hidden = true;
            ++looks.hidden;
            held = at;
            break;
        }
    }
    // Hidden items go once they are a quarter of the list, so the list stays within a third more than
    // what shows.
    if (looks.hidden > 4096 && 4 * looks.hidden > out.size()) {
        Rebuild(root, 2 * looks.used);
        KeepTextsShown();
    }
}

void TSheetCopy::Rebuild(const Root& root, size_t room) {
    std::vector<TSheetItem>& out = *root.out;
    Looks& looks = *root.looks;
    if (looks.hidden > 0) {
        out.erase(std::remove_if(out.begin(), out.end(), [](const TSheetItem& i) { return i.hidden; }),
                  out.end());
        looks.hidden = 0;
    }
    size_t size = 1024;
    while (size < 2 * std::max(room, out.size())) {
        size *= 2;
    }
    looks.places.assign(size, 0);
    looks.used = out.size();
    const size_t mask = size - 1;
    for (size_t i = 0; i < out.size(); ++i) {
        size_t slot = LookOf(out[i]) & mask;
        while (looks.places[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        looks.places[slot] = std::uint32_t(i + 1);
    }
}

void TSheetCopy::KeepTextsShown() {
    size_t length = 0;
    for (const Root& root : m_roots) {
        for (const TSheetItem& item : *root.out) {
            length += item.textLength;
        }
    }
    std::string kept;
    kept.reserve(length);
    for (const Root& root : m_roots) {
        for (TSheetItem& item : *root.out) {
            if (item.textLength > 0) {
                const auto at = std::uint32_t(kept.size());
                kept.append(m_scene.texts, item.textAt, item.textLength);
                item.textAt = at;
            }
        }
    }
    m_scene.texts = std::move(kept);
}

TSheetScene TSheetCopy::Take() {
    TSheetScene& scene = m_scene;
    for (const Root& root : m_roots) {
        Rebuild(root, 0);
        root.looks->places = {};
    }
    KeepTextsShown();
    QRectF extent = m_bounds;
    // Whole units, so that a picture's pixels line up with the chart's units.
    extent = extent.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const double left = std::floor(extent.left());
    const double top = std::floor(extent.top());
    scene.extent = QRectF(left, top, std::ceil(extent.right()) - left, std::ceil(extent.bottom()) - top);
    scene.sheet = Sheet();
    return std::move(m_scene);
}

TSheetScene CopySheet(const TSheetContent& content, TSheetTitle title) {
    TSheetCopy copy(content, std::move(title));
    while (!copy.Continue(std::numeric_limits<size_t>::max())) {
    }
    return copy.Take();
}

void PaintLineAsVector(QPainter& painter, const TSheetItem& item) {
    const double t = TLine::StrokeThickness();
    const TLine::Stroke s = TLine::StrokeFor(item.width, item.height, float(t), 1.0);
    const QColor color = ToQtColor(TLine::StrokeColor());
    if (s.IsStub) {
        painter.fillRect(QRectF(s.StubX - t / 2, s.StubY - t / 2, t, t), color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, t, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(s.X1, s.Y1), QPointF(s.X2, s.Y2));
}
