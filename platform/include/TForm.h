#pragma once

#include "TNativeControl.h"

#include <string>

// A top-level window. Its client area is the control's box; the window's size drives the layout. It
// cannot be made so small that the layout would cut an aligned control.
class TForm : public TNativeControl {
public:
    explicit TForm(TComponent* AOwner);

    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    void SetClientSize(float width, float height);
    void Show();
    bool IsLoading() const override { return !m_loaded; }

    TNotifyEvent OnCreate;
    // After every change of the client size once the children are laid out again, and once when the
    // window is first shown.
    TNotifyEvent OnResize;

protected:
    // A derived form calls this at the end of its constructor, once all its components exist: lays
    // them out, makes every later control an item, and runs OnCreate, then OnResize.
    void Loaded();
    TDrawingHost* Surface() const override;

private:
    void WindowResized();
    void MarkSurfacesLive(TControl* control);
    void RealignAll(TControl* control);

    SurfaceWidget* m_surface = nullptr;
    std::string m_caption;
    bool m_loaded = false;
};
