#pragma once

#include "TNativeControl.h"

#include <memory>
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
    // Hides the window now and frees it once control is back in the event loop, so a form can let
    // itself go from one of its own handlers.
    void Release();
    // The control that has the keyboard focus when the window first shows; without one, the first
    // control the window created that takes focus has it.
    void SetActiveControl(TControl* control) { m_activeControl = control; }
    bool IsLoading() const override { return !m_loaded; }
    // Runs handler, through the one dispatch, whenever keys ("Ctrl+Shift+Right") are pressed in the
    // window, whichever control has the focus; a field that would take the same keys for itself (a
    // word jump) leaves them to the shortcut.
    void AddShortcut(const std::string& keys, TNotifyEvent handler);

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

    struct Shortcuts;
    SurfaceWidget* m_surface = nullptr;
    std::shared_ptr<Shortcuts> m_shortcuts;
    TControl* m_activeControl = nullptr;
    std::string m_caption;
    bool m_loaded = false;
};
