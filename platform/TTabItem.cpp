/*
 * Makes a tab page whose SurfaceWidget is both its native widget and its drawing host. Caption and
 * width changes repaint the parent, because the parent draws the header.
 */
#include "TTabItem.h"

#include "NativeWidget.h"

#include "SurfaceWidget.h"

TTabItem::TTabItem(TComponent* AOwner) : TNativeControl(AOwner) {
    m_surface = new SurfaceWidget(*this);
    SetNativeWidget(*this, m_surface);
}

TDrawingHost* TTabItem::Surface() const {
    return m_surface;
}

void TTabItem::SetText(const std::string& text) {
    m_text = text;
    // The page goes by its tab's name.
    SetAccessibleName(text);
    HeaderChanged();
}

void TTabItem::SetHeaderWidth(float width) {
    m_headerWidth = width;
    HeaderChanged();
}

void TTabItem::HeaderChanged() {
    if (Parent() && NativeWidget(Parent())) {
        NativeWidget(Parent())->update();
    }
}
