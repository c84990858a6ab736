/*
 * Hosts a tree of drawn controls on one Qt widget and keeps the trailing run of items in an image,
 * so that a repaint copies them instead of drawing them again. Notifications from the tree either
 * extend the paint list at its end or mark it dirty, and report the damaged area to Qt. The next
 * paintEvent has PrepareLayer rebuild a dirty list and draw what the layer lacks, then paints the
 * entries before m_layerBegin directly and copies the layer over them. The accessible classes show
 * assistive technology the same tree, flattened to one level.
 */
#include "SurfaceWidget.h"

#include "Canvas.h"
#include "DrawnPainting.h"
#include "NativeWidget.h"
#include "QtBridge.h"
#include "TControl.h"
#include "TPanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Past this many separate rectangles between two paints, one repaint of the whole widget is cheaper
// than letting Qt merge them all.
constexpr int kMaxDamageRects = 16;

// Climbs from the control to its nearest native ancestor and fails at the first hidden one on the
// way. The native ancestor itself is not tested, so state() asks the host widget separately.
bool ShownOnHost(const TControl* control) {
    for (; control && !control->IsNative(); control = control->Parent()) {
        if (!control->Visible()) {
            return false;
        }
    }
    return true;
}

// A drawn control as assistive technology sees it: a leaf below the surface that paints it.
class DrawnAccessible : public QAccessibleInterface {
public:
    DrawnAccessible(const TControl* control, QWidget* host)
        : m_control(control), m_host(host), m_guard(control) {}

    // The QPointer becomes null when the widget is destroyed, which turns this interface invalid
    // instead of leaving it with a dangling host.
    bool isValid() const override { return !m_host.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_host ? m_host->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_host ? QAccessible::queryAccessibleInterface(m_host.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return ToQt(m_control->AccessibleText());
        }
        if (t == QAccessible::Description) {
            return ToQt(m_control->AccessibleDescription());
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!m_host) {
            return {};
        }
        const QRect local = ToQtCovering(m_control->HostBounds());
        // Only the corner is mapped to the screen; the size carries over from the widget's own
        // coordinates.
        return QRect(m_host->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        return m_control->AccessibleRole() == TAccessibleRole::StaticText ? QAccessible::StaticText
                                                                          : QAccessible::Chart;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !m_host || !m_host->isVisible() || !ShownOnHost(m_control);
        return state;
    }

private:
    const TControl* m_control;
    QPointer<QWidget> m_host;
    VirtualAccessibleGuard m_guard;
};

// Lists as direct children both the native widgets placed on this surface and the drawn controls
// that have a role, however deep the latter are nested.
class SurfaceAccessible : public QAccessibleWidget {
public:
    SurfaceAccessible(SurfaceWidget* widget, const TControl& root)
        : QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Pane),
          m_root(root) {}

    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        // The index refers to a list made afresh for this call, so it holds only as long as the
        // tree stays the same; one out of range gives null.
        const auto children = Children();
        return index >= 0 && index < int(children.size()) ? children[size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto children = Children();
        const auto it = std::find(children.begin(), children.end(), child);
        return it == children.end() ? -1 : int(it - children.begin());
    }

private:
    // Worked out on every question, since controls come and go; items (the chart's marks and texts)
    // are left out, so the cost stays with the few controls of the layout.
    std::vector<QAccessibleInterface*> Children() const {
        std::vector<QAccessibleInterface*> children;
        Collect(m_root, children);
        return children;
    }
    void Collect(const TControl& parent, std::vector<QAccessibleInterface*>& children) const {
        for (const TControl* control : parent.Controls()) {
            if (control->IsItem()) {
                continue;
            }
            if (control->IsNative()) {
                QWidget* native = NativeWidget(control);
                // A native control is listed only if its widget sits directly on this one. The
                // walk does not go below it either way, since what it contains belongs to its own
                // interface.
                if (native && native->parentWidget() == widget()) {
                    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(native)) {
                        children.push_back(iface);
                    }
                }
                continue;
            }
            if (control->AccessibleRole() != TAccessibleRole::None) {
                if (QAccessibleInterface* iface = SurfaceWidget::AccessibleFor(control)) {
                    children.push_back(iface);
                }
            }
            // A control without a role is left out, but its descendants are still collected and so
            // move up to the surface's level.
            Collect(*control, children);
        }
    }

    const TControl& m_root;
};

// A layer is cut down to the widget's size only once it is larger by more than this in a direction,
// so that a small resize back and forth neither copies the layer nor redraws the items at its edge.
int LayerSlack(int size) {
    // A width of 800 gives max(64, 50) = 64, a width of 1600 gives max(64, 100) = 100.
    return std::max(64, size / 16);
}

} // namespace

QAccessibleInterface* SurfaceWidget::CreateAccessible() {
    return new SurfaceAccessible(this, m_root);
}

QAccessibleInterface* SurfaceWidget::AccessibleFor(const TControl* control) {
    // The cast also fails for a null host, so a control on no surface, or on one of another kind,
    // has no interface here.
    auto* host = dynamic_cast<SurfaceWidget*>(control->HostSurface());
    if (!host) {
        return nullptr;
    }
    return VirtualAccessible(control, [&] { return new DrawnAccessible(control, host); });
}

SurfaceWidget::SurfaceWidget(TControl& root, QWidget* parent) : QWidget(parent), m_root(root) {
    // Tells Qt that paintEvent covers every pixel, so Qt does not erase first; paintEvent keeps
    // the promise by filling the dirty rectangle before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {

const TPanel* AsPanel(const TControl* control) {
    return dynamic_cast<const TPanel*>(control);
}

// Whether a panel's plotted items are drawn after its children: a store once begun only grows.
bool HasPlotted(const TControl* control) {
    const TPanel* panel = AsPanel(control);
    return panel && !panel->Items().Empty();
}

} // namespace

void SurfaceWidget::ControlAttached(TControl* control) {
    // A childless item that comes last in tree order would get the last place in a rebuilt list
    // too, so it is appended and the layer stays valid: in a list of 500 entries it gets index
    // 500. Anything else may change the order or move m_layerBegin, and needs a rebuild.
    if (!m_listDirty && control->IsItem() && control->Controls().empty() && !HasPlotted(control) &&
        IsLastInTreeOrder(control)) {
        control->SetHostIndex({}, std::int32_t(m_paintList.size()));
        m_paintList.push_back({control, nullptr});
    } else {
        m_listDirty = true;
        InvalidateLayer();
    }
    Damage(control->HostBounds());
}

void SurfaceWidget::ControlDetached(TControl* control) {
    // The list holds plain pointers, and this control's may soon dangle. Code that reads an entry
    // first tests this flag or runs after the rebuild in PrepareLayer, so the flag must be set
    // here.
    m_listDirty = true;
    InvalidateLayer();
    Damage(control->HostBounds());
}

void SurfaceWidget::ItemsCleared(TControl* panel) {
    m_listDirty = true;
    InvalidateLayer();
    Damage(panel->HostBounds());
    // The bounds of the cleared items are not gathered, so the whole widget is repainted rather
    // than the panel's area alone.
    update();
}

void SurfaceWidget::ControlChanged(TControl* control, const TRectF& oldBounds, bool movedBelow) {
    const long index = control->HostIndex();
    // Whether the control's pixels are already in the layer: with m_layerBegin 3 and m_layerEntry
    // 10, index 7 is drawn and index 10 is not. The entry must also name this very control, since
    // an index alone does not prove that it belongs to this list.
    const bool layered = !m_listDirty && index >= long(m_layerBegin) && index < long(m_layerEntry) &&
                         m_paintList[size_t(index)].control == control && !m_paintList[size_t(index)].items;
    const bool carries = !control->Controls().empty() || HasPlotted(control);
    // Pixels in the layer cannot be taken out one control at a time, so the layer is redrawn. The
    // same goes for a control painted directly whose children or plotted items moved with it, as
    // these may be in the layer. Otherwise repainting the old and new places is enough.
    if (layered || (movedBelow && carries && m_layerCount > 0)) {
        InvalidateLayer();
        update();
        return;
    }
    Damage(oldBounds);
    Damage(control->HostBounds());
}

void SurfaceWidget::ItemPlotted(TControl* control, std::size_t index) {
    const auto* panel = static_cast<const TPanel*>(control);
    // Items go to the layer as they come while their store is the last thing drawn; the first item of
    // a store that comes after everything else begins its entry there.
    if (!m_listDirty && index == 0 && IsLastInTreeOrder(control)) {
        m_paintList.push_back({control, panel});
    } else if (m_listDirty || m_paintList.empty() || m_paintList.back().items != panel) {
        // Something is drawn after this store, or its entry is not in the list yet. Adding the
        // item to the layer now would put it on top of what should cover it, so the order is
        // worked out again.
        m_listDirty = true;
        InvalidateLayer();
    }
    Damage(panel->ItemHostBounds(index));
}

bool SurfaceWidget::IsLastInTreeOrder(const TControl* control) const {
    // At each level up to the root the node must be its parent's last child, and the parent must
    // have no plotted items, because those are drawn after its children. A control that is not
    // below m_root gives false. The control's own children are not looked at; ControlAttached
    // tests them itself.
    for (const TControl* node = control; node != &m_root; node = node->Parent()) {
        if (!node->Parent() || node->Parent()->Controls().back() != node || HasPlotted(node->Parent())) {
            return false;
        }
    }
    return true;
}

void SurfaceWidget::Damage(const TRectF& bounds) {
    // A negative count means that a repaint of the whole widget is already requested, so further
    // rectangles add nothing until paintEvent sets the count back to 0. The 17th rectangle since
    // the last paint is the one that switches over.
    if (m_damageCount < 0 || bounds.IsEmpty()) {
        return;
    }
    if (++m_damageCount > kMaxDamageRects) {
        m_damageCount = -1;
        update();
        return;
    }
    update(ToQtCovering(bounds.Inflated(1)));
}

void SurfaceWidget::InvalidateLayer() {
    // Only the bookkeeping is rewound; the old image stays until PrepareLayer sees the stale flag
    // and replaces it. No repaint is requested here, so the caller must do that through Damage or
    // update.
    m_layerEntry = m_layerBegin;
    m_layerPlotted = 0;
    m_layerCount = 0;
    m_layerBounds.clear();
    m_layerStale = true;
}

void SurfaceWidget::CollectDrawn(TControl* parent) {
    for (TControl* child : parent->Controls()) {
        if (child->IsNative()) {
            continue;
        }
        // The order is the control, then its descendants, then its plotted items: a panel with one
        // child and a store takes entries 0, 1 and 2. The host index names the control's own
        // entry, never the store's, and ControlChanged relies on that.
        child->SetHostIndex({}, std::int32_t(m_paintList.size()));
        m_paintList.push_back({child, nullptr});
        CollectDrawn(child);
        if (HasPlotted(child)) {
            m_paintList.push_back({child, AsPanel(child)});
        }
    }
}

void SurfaceWidget::RebuildList() {
    m_paintList.clear();
    CollectDrawn(&m_root);
    m_layerBegin = 0;
    // The layer is copied over everything else, so it can hold only what follows the last layout
    // control. For panel, item, panel, item, item the result is 3: the item at index 1 is painted
    // directly, and entries 3 and 4 go to the layer.
    for (size_t i = 0; i < m_paintList.size(); ++i) {
        if (!m_paintList[i].items && !m_paintList[i].control->IsItem()) {
            m_layerBegin = i + 1;
        }
    }
    m_listDirty = false;
    // Must come after m_layerBegin is set, since the layer's starting entry is taken from it.
    InvalidateLayer();
}

void SurfaceWidget::DrawItem(QPainter& painter, const TControl* item) {
    if (!item->VisibleToHost()) {
        return;
    }
    painter.save();
    // Replaces the world transform but keeps the clip already set and the image's pixel ratio, so
    // the same code serves the layer, its growth and the widget.
    painter.setTransform(ToQt(item->LocalToHost()));
    TCanvas canvas(painter);
    item->Paint(canvas);
    painter.restore();
}

// A plotted item paints as the control of its kind would, placed where that control would be.
void SurfaceWidget::DrawPlotted(QPainter& painter, const TPanel& panel, std::size_t index) {
    if (!panel.VisibleToHost()) {
        return;
    }
    const TItemStore& items = panel.Items();
    painter.save();
    painter.setTransform(ToQt(panel.ItemToHost(index)));
    const float width = items.Width(index);
    const float height = items.Height(index);
    switch (items.Kind(index)) {
    case TItemKind::Circle:
        PaintCircle(painter, width, height);
        break;
    case TItemKind::Label:
        PaintLabel(painter, width, height, ToQt(items.Text(index)), LabelFont());
        break;
    case TItemKind::Line:
        PaintLine(painter, width, height);
        break;
    }
    painter.restore();
}

bool SurfaceWidget::LayerBehind() const {
    if (m_layerEntry >= m_paintList.size()) {
        return false;
    }
    const Entry& entry = m_paintList[m_layerEntry];
    // On the last entry, a store is behind only if it has items not drawn yet: with 100 drawn of
    // 100 there is nothing to do, and a 101st makes the layer behind. A control entry under the
    // cursor is always still to be drawn.
    return m_layerEntry + 1 < m_paintList.size() || !entry.items ||
           m_layerPlotted < entry.items->Items().Size();
}

void SurfaceWidget::PrepareLayer() {
    if (m_listDirty) {
        RebuildList();
    }
    if (m_paintList.size() == m_layerBegin) {
        return; // no items, no layer (the form's own surface never has any)
    }
    const qreal dpr = devicePixelRatioF();
    // Never smaller than the layer held, so a shrinking widget does not cause a copy here; cutting
    // down is left to FitLayerToSize. The minimum of 1 by 1 keeps the image from being null.
    const QSize needed = size().expandedTo(m_layerLogicalSize).expandedTo(QSize(1, 1));
    // In these cases nothing drawn so far can be used. The cursor and counts start over, and the
    // loop at the end draws every entry again.
    if (m_layer.isNull() || m_layerStale || dpr != m_layerDpr) {
        m_layer = QImage(needed * dpr, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(dpr);
        m_layer.fill(Qt::transparent);
        m_layerLogicalSize = needed;
        m_layerDpr = dpr;
        m_layerEntry = m_layerBegin;
        m_layerPlotted = 0;
        m_layerCount = 0;
        m_layerBounds.clear();
        m_layerStale = false;
    } else if (needed != m_layerLogicalSize) {
        // Growing exposes new ground: copy what is drawn and draw only the items that reach into it.
        QImage grown(needed * dpr, QImage::Format_ARGB32_Premultiplied);
        grown.setDevicePixelRatio(dpr);
        grown.fill(Qt::transparent);
        QPainter painter(&grown);
        painter.drawImage(QPointF(0, 0), m_layer);
        // Growing from 400 by 300 to 500 by 350 exposes a strip 100 wide on the right and one 50
        // high along the bottom.
        const QRegion exposed =
            QRegion(QRect(QPoint(0, 0), needed)) - QRegion(QRect(QPoint(0, 0), m_layerLogicalSize));
        std::vector<TRectF> strips;
        for (const QRect& r : exposed) {
            // QRect::right() is the last column inside, so 1 is added for the outer edge: x 400
            // and width 100 give 499, then 500.
            strips.push_back({float(r.left()), float(r.top()), float(r.right() + 1), float(r.bottom() + 1)});
        }
        // An item across the old edge is already there in part. Without the clip that part would
        // be drawn twice, and its translucent or antialiased pixels would come out denser.
        painter.setClipRegion(exposed);
        const auto reaches = [&](const TRectF& bounds) {
            return std::any_of(strips.begin(), strips.end(),
                               [&](const TRectF& r) { return bounds.IntersectsWith(r); });
        };
        // The layer's items in the order they were drawn, the controls' bounds listed alongside.
        size_t drawn = 0;
        // Two counters, because m_layerBounds has entries for controls only while m_layerCount
        // also counts plotted items: two controls and a store of three give 2 bounds and a count
        // of 5. Stopping at m_layerCount leaves items not yet drawn to the loop below.
        size_t control = 0;
        for (size_t i = m_layerBegin; i < m_paintList.size() && drawn < m_layerCount; ++i) {
            const Entry& entry = m_paintList[i];
            if (!entry.items) {
                const CoarseBounds& b = m_layerBounds[control++];
                ++drawn;
                if (reaches({float(b.left), float(b.top), float(b.right), float(b.bottom)})) {
                    DrawItem(painter, entry.control);
                }
                continue;
            }
            const TPanel& panel = *entry.items;
            for (size_t j = 0; j < panel.Items().Size() && drawn < m_layerCount; ++j, ++drawn) {
                if (reaches(panel.ItemHostBounds(j))) {
                    DrawPlotted(painter, panel, j);
                }
            }
        }
        // Painting must end before the image is moved away from under the painter.
        painter.end();
        m_layer = std::move(grown);
        m_layerLogicalSize = needed;
    }
    if (!LayerBehind()) {
        return;
    }
    QPainter painter(&m_layer);
    // Takes up where the last paint stopped, so new items cost only their own drawing. Hidden
    // items are counted and their bounds listed as well, which keeps the counters in step with the
    // paint list.
    while (m_layerEntry < m_paintList.size()) {
        const Entry& entry = m_paintList[m_layerEntry];
        if (!entry.items) {
            // A layer is far smaller than 32767 units, so clamping keeps every test against it exact.
            const TRectF r = entry.control->HostBounds();
            const auto clamp = [](double v) { return std::int16_t(std::clamp(v, -32768.0, 32767.0)); };
            // Edges are rounded outwards so that the box still covers the control: 10.4 to 20.2
            // becomes 10 to 21.
            m_layerBounds.push_back({clamp(std::floor(r.Left)), clamp(std::floor(r.Top)),
                                     clamp(std::ceil(r.Right)), clamp(std::ceil(r.Bottom))});
            ++m_layerCount;
            DrawItem(painter, entry.control);
            ++m_layerEntry;
            m_layerPlotted = 0;
            continue;
        }
        const TPanel& panel = *entry.items;
        for (const size_t plotted = panel.Items().Size(); m_layerPlotted < plotted; ++m_layerPlotted) {
            ++m_layerCount;
            DrawPlotted(painter, panel, m_layerPlotted);
        }
        if (m_layerEntry + 1 == m_paintList.size()) {
            break; // the last store stays open for the items plotted next
        }
        ++m_layerEntry;
        m_layerPlotted = 0;
    }
}

void SurfaceWidget::FitLayerToSize() {
    if (m_layer.isNull()) {
        return;
    }
    const QSize present = size().expandedTo(QSize(1, 1));
    const QSize held = m_layerLogicalSize;
    // The layer stays as it is only if both directions are within the slack. At a width of 800, a
    // layer up to 864 wide is kept.
    if (held.width() <= present.width() + LayerSlack(present.width()) &&
        held.height() <= present.height() + LayerSlack(present.height())) {
        return;
    }
    // Items keep their place from the top left corner, so the smaller layer is the top left part of
    // this one. The bounds of every item stay listed: growing again redraws what reaches into the
    // new ground, as for any growth.
    const QSize kept = held.boundedTo(present);
    // copy() counts in physical pixels, hence the factor.
    m_layer = m_layer.copy(QRect(QPoint(0, 0), kept * m_layerDpr));
    m_layer.setDevicePixelRatio(m_layerDpr);
    m_layerLogicalSize = kept;
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    // Comes first because it may rebuild the list and move m_layerBegin, which the loops below
    // depend on.
    PrepareLayer();
    m_damageCount = 0;
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().window());
    const TRectF dirtyF{float(dirty.left()), float(dirty.top()), float(dirty.right() + 1),
                        float(dirty.bottom() + 1)};
    for (size_t i = 0; i < m_layerBegin; ++i) {
        if (const TPanel* panel = m_paintList[i].items) {
            // Items plotted on a panel that layout controls are drawn over: a rare case, painted as
            // they are damaged.
            for (size_t j = 0; j < panel->Items().Size(); ++j) {
                if (panel->ItemHostBounds(j).IntersectsWith(dirtyF)) {
                    DrawPlotted(painter, *panel, j);
                }
            }
            continue;
        }
        const TControl* control = m_paintList[i].control;
        // Tested against the box around the damage, so a control between two damaged spots is
        // painted too; Qt's clip keeps it to the damaged region.
        if (control->VisibleToHost() && control->HostBounds().IntersectsWith(dirtyF)) {
            painter.save();
            painter.setTransform(ToQt(control->LocalToHost()));
            TCanvas canvas(painter);
            control->Paint(canvas);
            painter.restore();
        }
    }
    // The same test by which PrepareLayer returns without a layer; m_layer may then be null or out
    // of date.
    if (m_paintList.size() == m_layerBegin) {
        return;
    }
    const qreal dpr = m_layerDpr;
    for (const QRect& r : event->region()) {
        // The source rectangle is in the image's physical pixels: at a ratio of 1.5, a target at
        // (10, 20) sized 100 by 40 reads from (15, 30) sized 150 by 60.
        painter.drawImage(QRectF(r), m_layer,
                          QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    }
}

void SurfaceWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Can only cut the layer down. It runs before OnResized, so the callback finds the layer
    // already fitted to the new size.
    FitLayerToSize();
    if (OnResized) {
        OnResized();
    }
}
