#pragma once

#include "TControl.h"

#include <cstdint>

// A drawn figure with the platform's default brushes: a light grey fill and a black outline one
// unit thick. Nothing changes them, so no shape stores them.
class TShape : public TControl {
public:
    explicit TShape(TComponent* AOwner) : TControl(AOwner) { SetSize(50, 50); }

    static constexpr std::uint32_t FillColor() { return 0xFFE0E0E0; }
    static constexpr std::uint32_t StrokeColor() { return 0xFF000000; }
    static constexpr float StrokeThickness() { return 1; }
};
