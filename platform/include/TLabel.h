#pragma once

#include "TControl.h"

#include <string>

// A drawn text, left-aligned and centred vertically in its box, wrapped at the box width and cut at a
// character where it overflows. It ignores the pointer. Screen readers see it as static text.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);

    void Paint(TCanvas& canvas) const override;

    // A live label has every change of its text announced by screen readers.
    void SetAccessibleLive(bool live) { m_accessibleLive = live; }
    std::string AccessibleText() const override;
    TAccessibleRole AccessibleRole() const override;

private:
    std::string m_text;
    bool m_accessibleLive = false;
};
