#pragma once

#include "TControl.h"
#include "TItemStore.h"

#include <string>
#include <vector>

// A dashed line that a panel draws over its own fill and under the controls drawn after it, in its own
// coordinates, with a short text just before its start, on the line's extension. It may reach beyond
// the panel's box.
struct TDashedStroke {
    TPointF From;
    TPointF To;
    std::string Label;
    friend bool operator==(const TDashedStroke&, const TDashedStroke&) = default;
};

// A plain drawn rectangle that groups other controls.
//
// It also plots items: marks, texts and strokes that only accumulate and never change, kept as values
// in its store rather than as a control each. They are drawn over its child controls, in the order
// they were plotted, as controls parented after those would be; like labels, they ignore the pointer,
// and screen readers hear of them only through the panel's description.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);
    void Paint(TCanvas& canvas) const override;
    TRectF PaintRect() const override;

    const TItemStore& Items() const { return m_items; }
    // Each plots an item of that kind with the default look of its control and returns its index.
    std::size_t PlotCircle(TPointF position, float width, float height);
    std::size_t PlotLabel(TPointF position, const std::string& text);
    std::size_t PlotLine(TPointF position, float rotationAngle, float width, float height);
    // Empties the store, for the panel to plot another exercise from nothing.
    void ClearItems();
    // Maps an item's own coordinates to those of the widget that shows the panel.
    TTransform ItemToHost(std::size_t index) const { return MapToHost(m_items.LocalTransform(index)); }
    TRectF ItemHostBounds(std::size_t index) const {
        return ItemToHost(index).MapBounds(m_items.PaintRect(index));
    }

    // The dashed lines drawn on the panel; none by default, and then the panel paints exactly as a
    // plain one.
    const std::vector<TDashedStroke>& Strokes() const { return m_strokes; }
    void SetStrokes(std::vector<TDashedStroke> strokes);

private:
    void Plotted(std::size_t index);

    TItemStore m_items;
    std::vector<TDashedStroke> m_strokes;
    std::vector<TRectF> m_labelRects; // where each stroke's text goes
    TRectF m_strokeBounds;            // of the strokes and their texts, in own coordinates
};

// Names one item plotted on a panel: the last one of a kind that an operation made, say. Empty while
// it names none.
struct TPlotted {
    const TPanel* Panel = nullptr;
    std::size_t Index = 0;

    explicit operator bool() const { return Panel != nullptr; }
    friend bool operator==(const TPlotted&, const TPlotted&) = default;
};
