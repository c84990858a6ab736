#pragma once

#include "TShape.h"

// A circle inscribed in its box: the diameter is the smaller side, centred on the other.
class TCircle : public TShape {
public:
    explicit TCircle(TComponent* AOwner) : TShape(AOwner) {}
    void Paint(TCanvas& canvas) const override;
};
