#pragma once

#include "TNativeControl.h"

#include <string>

// One page of a TTabControl. The control's box is the page's content area, below the headers;
// HeaderWidth is the width of its header.
class TTabItem : public TNativeControl {
public:
    explicit TTabItem(TComponent* AOwner);

    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);
    float HeaderWidth() const { return m_headerWidth; }
    void SetHeaderWidth(float width);

protected:
    TDrawingHost* Surface() const override;

private:
    void HeaderChanged();

    SurfaceWidget* m_surface = nullptr;
    std::string m_text;
    float m_headerWidth = 80;
};
