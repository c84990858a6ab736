#pragma once

#include "TControl.h"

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
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);
    void Paint(TCanvas& canvas) const override;
    TRectF PaintRect() const override;

    // The dashed lines drawn on the panel; none by default, and then the panel paints exactly as a
    // plain one.
    const std::vector<TDashedStroke>& Strokes() const { return m_strokes; }
    void SetStrokes(std::vector<TDashedStroke> strokes);

private:
    std::vector<TDashedStroke> m_strokes;
    std::vector<TRectF> m_labelRects; // where each stroke's text goes
    TRectF m_strokeBounds;            // of the strokes and their texts, in own coordinates
};
