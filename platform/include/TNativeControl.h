#pragma once

#include "TControl.h"

#include <memory>
#include <string>

// A control shown by a Qt widget of its own: the form, tab pages, buttons, fields, the switch and the
// dial. Focus, editing and accessibility are the widget's; its place, size, visibility and enabled
// state follow the control's properties. Its widget sits in the widget of its nearest native
// ancestor, at the control's place in that ancestor's coordinates, whatever drawn controls lie between.
class TNativeControl : public TControl {
public:
    explicit TNativeControl(TComponent* AOwner);
    ~TNativeControl() override;

    bool IsNative() const final { return true; }
    void SetName(const std::string& name) override;

    // What shows the control, for the platform's own sources.
    TNativeHandle& Native() const { return *m_native; }

protected:
    // The widget's signals are cut first, so that nothing it does while going away (losing focus,
    // say) reaches the exercise; then the controls below go, then the widget.
    void BeforeDestruction() override;
    void Repaint() override;
    void AttachToHost() override;
    void DetachFromHost() override;
    void GeometryChanged(const TRectF& oldBounds, bool moved) override;
    void HostGeometryChanged() override;
    void HostVisibilityChanged() override;
    void VisibilityChanged(const TRectF& oldBounds) override;
    void EnabledChanged() override;
    void AccessibleNameChanged() override;

private:
    void UpdateGeometry();
    void UpdateVisibility();

    std::unique_ptr<TNativeHandle> m_native;
};
