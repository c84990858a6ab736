/*
 * Ties a control to the Qt widget that shows it. Attaching puts the widget inside the nearest
 * ancestor that has one, then sets its geometry and visibility; the change hooks push the same
 * state again later. Most methods accept a missing widget and then do nothing to it.
 */
#include "TNativeControl.h"

#include "Accessibility.h"
#include "NativeWidget.h"
#include "QtBridge.h"

#include <cmath>

// The cast relies on IsNative() being true only for classes derived from TNativeControl.
QWidget* NativeWidget(const TControl* control) {
    if (!control || !control->IsNative()) {
        return nullptr;
    }
    return static_cast<const TNativeControl*>(control)->Native().widget.data();
}

void SetNativeWidget(TNativeControl& control, QWidget* widget) {
    EnsureAccessibleFactory();
    control.Native().widget = widget;
    widget->setObjectName(ToQt(control.Name()));
}

TNativeControl::TNativeControl(TComponent* AOwner)
    : TControl(AOwner), m_native(std::make_unique<TNativeHandle>()) {}

TNativeControl::~TNativeControl() = default;

void TNativeControl::BeforeDestruction() {
    QWidget* widget = m_native->widget.data();
    // Signals are blocked on the widget and all its descendants first, so that nothing they emit
    // during teardown reaches handlers of a control being destroyed.
    if (widget) {
        widget->blockSignals(true);
        for (QObject* child : widget->findChildren<QObject*>()) {
            child->blockSignals(true);
        }
    }
    TControl::BeforeDestruction();
    delete m_native->widget.data();
}

void TNativeControl::SetName(const std::string& name) {
    TControl::SetName(name);
    if (QWidget* widget = m_native->widget) {
        widget->setObjectName(ToQt(name));
    }
}

void TNativeControl::Repaint() {
    if (QWidget* widget = m_native->widget) {
        widget->update();
    }
}

void TNativeControl::AttachToHost() {
    QWidget* widget = m_native->widget;
    QWidget* host = NativeWidget(Parent());
    // Ancestors without a widget of their own are skipped; if none has one, the widget stays where
    // it is.
    for (const TControl* p = Parent(); p && !host; p = p->Parent()) {
        host = NativeWidget(p);
    }
    if (widget && host) {
        // Qt hides a widget when its parent is set, so visibility must be applied again, after the
        // geometry so that it appears in place.
        widget->setParent(host);
        UpdateGeometry();
        UpdateVisibility();
    }
}

void TNativeControl::DetachFromHost() {
    // Only hidden: the widget keeps its Qt parent until it is attached again.
    if (QWidget* widget = m_native->widget) {
        widget->hide();
    }
}

void TNativeControl::GeometryChanged(const TRectF&, bool) {
    UpdateGeometry();
}

void TNativeControl::HostGeometryChanged() {
    UpdateGeometry();
}

void TNativeControl::HostVisibilityChanged() {
    UpdateVisibility();
}

void TNativeControl::VisibilityChanged(const TRectF&) {
    UpdateVisibility();
}

void TNativeControl::EnabledChanged() {
    if (QWidget* widget = m_native->widget) {
        widget->setEnabled(Enabled());
    }
}

void TNativeControl::AccessibleNameChanged() {
    if (QWidget* widget = m_native->widget) {
        widget->setAccessibleName(ToQt(AccessibleName()));
        // A compound control hands focus to a part of it, which a screen reader then announces.
        if (QWidget* proxy = widget->focusProxy()) {
            proxy->setAccessibleName(ToQt(AccessibleName()));
        }
    }
}

void TNativeControl::UpdateGeometry() {
    QWidget* widget = m_native->widget;
    if (!widget || !Parent()) {
        return;
    }
    double x = 0;
    double y = 0;
    LocalToHost().Map(0, 0, x, y);
    // The edges are rounded, not the size, so neighbours that share an edge meet without a gap.
    // With x 10.4 and width 20.3 the edges are 10 and 31, giving 21, where rounding the width
    // alone would give 20.
    const int left = int(std::lround(x));
    const int top = int(std::lround(y));
    widget->setGeometry(left, top, int(std::lround(x + Width())) - left,
                        int(std::lround(y + Height())) - top);
    if (TDrawingHost* surface = Surface()) {
        surface->FitLayerToSize();
    }
}

void TNativeControl::UpdateVisibility() {
    if (QWidget* widget = m_native->widget; widget && Parent()) {
        widget->setVisible(VisibleToHost());
    }
}
