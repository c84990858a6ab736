#pragma once

#include "Accessibility.h"
#include "Geometry.h"
#include "TDrawingHost.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TControl;
class TPanel;

// The widget of a native container (the form, a tab page) that paints the drawn controls below it.
//
// Drawn controls are listed in tree order, and after each panel's children come the items plotted in
// its store. The controls that belong to the form's fixed layout are few and painted straight away on
// every paint. Items (a panel's plotted ones, and controls parented after the form loaded) only
// accumulate and never move, so each is drawn once into a cached layer at the device pixel ratio, and
// a paint blits the damaged part of that layer over the layout. A tick that moves the marker therefore
// costs the same with ten items as with a million.
//
// To assistive technology it is a window or a pane whose children are, in tree order, the native
// controls on it and the drawn controls that have an accessible role.
class SurfaceWidget : public QWidget, public AccessibleWidget, public TDrawingHost {
public:
    explicit SurfaceWidget(TControl& root, QWidget* parent = nullptr);

    QAccessibleInterface* CreateAccessible() override;
    // The interface of a drawn control, through the surface that paints it; null when none does.
    static QAccessibleInterface* AccessibleFor(const TControl* control);

    // Set once the form has loaded: controls parented from then on are items.
    void SetLive() { m_live = true; }
    bool Live() const override { return m_live; }

    void ControlAttached(TControl* control) override;
    void ControlDetached(TControl* control) override;
    void ControlChanged(TControl* control, const TRectF& oldBounds, bool movedBelow) override;
    void ItemPlotted(TControl* panel, std::size_t index) override;
    void ItemsCleared(TControl* panel) override;

    // Runs after every change of this widget's size (the form uses it to lay out and fire OnResize).
    std::function<void()> OnResized;

    // For benchmarks and tests: how many items the cached layer holds.
    size_t LayeredItemCount() const { return m_layerCount; }
    // The cached layer's size in device pixels (four bytes each); empty when there is none.
    QSize LayerSize() const { return m_layer.size(); }

    // Gives back the layer's memory beyond the widget's present size, once the layer is clearly larger
    // than that. Runs on every resize, and from the control when it resizes the widget while hidden,
    // which Qt tells the widget only once it shows again.
    void FitLayerToSize() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A drawn control, or the items plotted on a panel (then items is that panel).
    struct Entry {
        TControl* control = nullptr;
        const TPanel* items = nullptr;
    };

    void RebuildList();
    void CollectDrawn(TControl* parent);
    void InvalidateLayer();
    void PrepareLayer();
    bool LayerBehind() const;
    void DrawItem(QPainter& painter, const TControl* item);
    void DrawPlotted(QPainter& painter, const TPanel& panel, std::size_t index);
    void Damage(const TRectF& bounds);
    bool IsLastInTreeOrder(const TControl* control) const;

    TControl& m_root;
    bool m_live = false;

    std::vector<Entry> m_paintList;
    bool m_listDirty = true;
    size_t m_layerBegin = 0; // first index of the entries that the layer holds

    QImage m_layer;
    // How far the layer has drawn m_paintList: the entries before m_layerEntry, and the first
    // m_layerPlotted items of the store at m_layerEntry; the last entry, when a store, stays there to
    // take the items plotted next.
    size_t m_layerEntry = 0;
    size_t m_layerPlotted = 0;
    size_t m_layerCount = 0;  // items drawn into m_layer so far, controls and plotted alike
    bool m_layerStale = true; // the image holds drawings that are no longer right
    // Where each drawn control item lies, so that growing redraws only what reaches into the new ground
    // without working out their bounds again; whole units, rounded outwards, 8 bytes each. A plotted
    // item's bounds are a few multiplications from the values its store keeps, and are not listed.
    struct CoarseBounds {
        std::int16_t left, top, right, bottom;
    };
    std::vector<CoarseBounds> m_layerBounds;
    QSize m_layerLogicalSize;
    qreal m_layerDpr = 0;

    int m_damageCount = 0; // rectangles handed to update() since the last paint
};
