#pragma once

#include "TShape.h"

// A straight stroke along the diagonal of its box, from the top-left towards the bottom-right.
class TLine : public TShape {
public:
    explicit TLine(TComponent* AOwner) : TShape(AOwner) {}

    // What the stroke covers in the line's own coordinates at a display scale: the segment that the
    // pen's centre follows, with flat ends; or, when too short to keep any length, a dot at Stub.
    struct Stroke {
        bool IsStub = false;
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0; // the segment, when not a stub
        double StubX = 0, StubY = 0;           // the dot's centre, when a stub
    };
    static Stroke StrokeFor(float width, float height, float thickness, double scale);

    void Paint(TCanvas& canvas) const override;
    TRectF PaintRect() const override;
};
