#pragma once

#include "TNativeControl.h"

#include <vector>

class TTabItem;

// Pages with headers along the top; one page shows at a time. The pages fill the area below the
// headers, with no frame. Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up the previous one, from any control of the window; both ends wrap around.
class TTabControl : public TNativeControl {
public:
    explicit TTabControl(TComponent* AOwner);

    int TabIndex() const { return m_tabIndex; }
    void SetTabIndex(int index);
    float TabHeight() const { return m_tabHeight; }

    std::vector<TTabItem*> Tabs() const;
    // The header's box, in the tab control's own coordinates.
    TRectF HeaderRect(int index) const;

protected:
    void Resized() override { LayoutPages(); }
    void ChildrenChanged() override { LayoutPages(); }

private:
    void LayoutPages();
    void StepTab(int direction);

    int m_tabIndex = 0;
    float m_tabHeight = 26;
};
