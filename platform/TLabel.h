#pragma once

#include "TControl.h"

#include <string>

// A drawn text, left-aligned and centred vertically in its box, wrapped at the box width and cut at a
// character where it overflows. It ignores the pointer.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);

    void Paint(QPainter& painter) const override;

private:
    std::string m_text;
};
