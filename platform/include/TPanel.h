#pragma once

#include "TControl.h"

// A plain drawn rectangle that groups other controls.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);
    void Paint(TCanvas& canvas) const override;
};
