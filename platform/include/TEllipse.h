#pragma once

#include "TShape.h"

// An ellipse inscribed in its box.
class TEllipse : public TShape {
public:
    explicit TEllipse(TComponent* AOwner) : TShape(AOwner) {}
    void Paint(TCanvas& canvas) const override;
};
