#pragma once

#include "TControl.h"

#include <cstdint>

// A drawn figure with the platform's default brushes: a light grey fill and a black outline one
// unit thick.
class TShape : public TControl {
public:
    explicit TShape(TComponent* AOwner) : TControl(AOwner) { SetSize(50, 50); }

    std::uint32_t FillColor() const { return m_fillColor; }
    std::uint32_t StrokeColor() const { return m_strokeColor; }
    float StrokeThickness() const { return m_strokeThickness; }

private:
    std::uint32_t m_fillColor = 0xFFE0E0E0;
    std::uint32_t m_strokeColor = 0xFF000000;
    float m_strokeThickness = 1;
};
