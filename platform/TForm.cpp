#include "TForm.h"

#include "NativeWidget.h"

#include "Dispatch.h"
#include "QtBridge.h"
#include "SurfaceWidget.h"
#include "TTabControl.h"
#include "TTabItem.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {

struct MinimumSize {
    float width = 0;
    float height = 0;
};

// The smallest box that keeps every aligned control at its fixed height (bars) or width (a bar's
// row of controls) and inside the box; what fills the rest may shrink down to its margins. Controls
// placed by hand may be cut.
MinimumSize MinimumSizeOf(const TControl& control) {
    if (const auto* tabs = dynamic_cast<const TTabControl*>(&control)) {
        MinimumSize size;
        for (const TTabItem* tab : tabs->Tabs()) {
            const MinimumSize page = MinimumSizeOf(*tab);
            size.width = std::max(size.width, page.width);
            size.height = std::max(size.height, page.height);
        }
        const auto count = tabs->Tabs().size();
        size.width = count ? std::max(size.width, tabs->HeaderRect(int(count) - 1).Right) : size.width;
        size.height += tabs->TabHeight();
        return size;
    }
    float stackWidth = 0;
    float stackHeight = 0;
    float rowWidth = 0;
    float rowHeight = 0;
    MinimumSize client;
    for (const TControl* child : control.Controls()) {
        const TBounds m = child->Margins();
        const MinimumSize inner = MinimumSizeOf(*child);
        switch (child->Align()) {
        case TAlignLayout::MostTop:
        case TAlignLayout::Top:
        case TAlignLayout::Bottom:
            stackHeight += child->Height() + m.Top + m.Bottom;
            stackWidth = std::max(stackWidth, inner.width + m.Left + m.Right);
            break;
        case TAlignLayout::Left:
        case TAlignLayout::Right:
            rowWidth += child->Width() + m.Left + m.Right;
            rowHeight = std::max(rowHeight, inner.height + m.Top + m.Bottom);
            break;
        case TAlignLayout::Client:
            client = {inner.width + m.Left + m.Right, inner.height + m.Top + m.Bottom};
            break;
        case TAlignLayout::None:
            break;
        }
    }
    return {std::max(stackWidth, rowWidth + client.width), stackHeight + std::max(rowHeight, client.height)};
}

} // namespace

TForm::TForm(TComponent* AOwner) : TNativeControl(AOwner) {
    m_surface = new SurfaceWidget(*this);
    SetNativeWidget(*this, m_surface);
    m_surface->OnResized = [this] { WindowResized(); };
}

TDrawingHost* TForm::Surface() const {
    return m_surface;
}

void TForm::SetCaption(const std::string& caption) {
    if (caption == m_caption) {
        return;
    }
    m_caption = caption;
    m_surface->setWindowTitle(ToQt(caption));
}

void TForm::SetClientSize(float width, float height) {
    SetSize(width, height);
    m_surface->resize(int(width), int(height));
}

void TForm::Show() {
    m_surface->show();
}

void TForm::WindowResized() {
    SetSize(float(m_surface->width()), float(m_surface->height()));
    if (m_loaded) {
        DispatchEvent(OnResize, this);
    }
}

void TForm::MarkSurfacesLive(TControl* control) {
    for (TControl* child : control->Controls()) {
        if (child->IsNative()) {
            if (auto* surface = dynamic_cast<SurfaceWidget*>(NativeWidget(child))) {
                surface->SetLive();
            }
        }
        MarkSurfacesLive(child);
    }
}

void TForm::RealignAll(TControl* control) {
    control->Realign();
    for (TControl* child : control->Controls()) {
        RealignAll(child);
    }
}

void TForm::Loaded() {
    m_loaded = true;
    // Parents first: a parent's layout sizes the children, whose own layouts then follow.
    RealignAll(this);
    const MinimumSize minimum = MinimumSizeOf(*this);
    m_surface->setMinimumSize(int(std::ceil(minimum.width)), int(std::ceil(minimum.height)));
    m_surface->SetLive();
    MarkSurfacesLive(this);
    DispatchEvent(OnCreate, this);
    DispatchEvent(OnResize, this);
}
