/*
 * Keeps the tree of controls, their geometry and their visibility, and reports changes to the
 * surface of the nearest native ancestor, which paints the drawn ones. A setter that alters the
 * geometry takes the old host bounds first, stores the new state and then reports both, so the
 * host can repaint the place left as well as the new one. Changes that move what lies below are
 * also passed down to native descendants, and a change of size lays out the children again.
 * Without a host the state is still kept, but no surface is told.
 */
#include "TControl.h"

#include "Accessibility.h"
#include "AlignLayout.h"
#include "TDrawingHost.h"

#include <algorithm>
#include <cmath>

struct TControl::Extra {
    std::vector<TControl*> controls;
    TBounds margins;
    std::string accessibleName;
    TAccessibleRole accessibleRole = TAccessibleRole::None;
    std::function<std::string()> accessibleDescription;
};

template <TPointKind Kind> void TPointProperty<Kind>::SetPoint(TPointF point) {
    if (point == m_point) {
        return;
    }
    TControl& control = m_control;
    const TRectF oldBounds = control.HostBounds();
    m_point = point;
    // A rotation centre matters only to a turned control; at angle 0 shifting it leaves everything
    // below where it was.
    control.GeometryChanged(oldBounds, Kind == TPointKind::Position || control.RotationAngle() != 0);
}

template class TPointProperty<TPointKind::Position>;
template class TPointProperty<TPointKind::RotationCenter>;

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::Extra& TControl::Ensure() {
    if (!m_extra) {
        m_extra = std::make_unique<Extra>();
    }
    return *m_extra;
}

const std::vector<TControl*>& TControl::Controls() const {
    static const std::vector<TControl*> none;
    if (!m_extra) {
        return none;
    }
    return m_extra->controls;
}

void TControl::BeforeDestruction() {
    ForgetAccessible(this);
    // Owned items go first, while their parent and host still exist; then whatever is parented here
    // without being owned here is let go.
    TComponent::BeforeDestruction();
    while (!Controls().empty()) {
        // SetParent takes the child off this list, which is what ends the loop.
        Controls().back()->SetParent(nullptr);
    }
    SetParent(nullptr);
}

TControl::~TControl() = default;

const std::string& TControl::AccessibleName() const {
    static const std::string none;
    return m_extra ? m_extra->accessibleName : none;
}

TAccessibleRole TControl::AccessibleRole() const {
    return m_extra ? m_extra->accessibleRole : TAccessibleRole::None;
}

void TControl::SetAccessibleRole(TAccessibleRole role) {
    Ensure().accessibleRole = role;
}

std::string TControl::AccessibleDescription() const {
    return m_extra && m_extra->accessibleDescription ? m_extra->accessibleDescription() : std::string();
}

void TControl::SetAccessibleDescription(std::function<std::string()> describe) {
    Ensure().accessibleDescription = std::move(describe);
}

void TControl::SetAccessibleName(const std::string& name) {
    if (name == AccessibleName()) {
        return;
    }
    Ensure().accessibleName = name;
    AccessibleNameChanged();
}

const TControl* TControl::NativeAncestor() const {
    for (const TControl* p = m_parent; p; p = p->m_parent) {
        if (p->IsNative()) {
            return p;
        }
    }
    return nullptr;
}

// Null while no native control lies above, or when the nearest one has no surface.
TDrawingHost* TControl::HostSurface() const {
    const TControl* ancestor = NativeAncestor();
    return ancestor ? ancestor->Surface() : nullptr;
}

void TControl::SetParent(TControl* parent) {
    if (parent == m_parent) {
        return;
    }
    if (m_parent) {
        // Must come before m_parent changes, as the host is found by walking up from it.
        DetachFromHost();
        // The parent's extra part exists here, since adding this child to its list created it.
        auto& siblings = m_parent->m_extra->controls;
        const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
        siblings.erase(std::next(it).base());
        m_parent->ChildrenChanged();
    }
    m_parent = parent;
    if (m_parent) {
        m_parent->Ensure().controls.push_back(this);
        const TDrawingHost* host = HostSurface();
        // Settled before attaching, so that the host already sees whether this is an item. It is
        // decided anew for each parent, by whether the host is live at that moment.
        m_isItem = host && host->Live();
        AttachToHost();
        m_parent->ChildrenChanged();
    }
}

void TControl::AttachToHost() {
    if (TDrawingHost* host = HostSurface()) {
        host->ControlAttached(this);
    }
    // Native controls placed on this one before it had a parent now find their widget parent.
    for (TControl* child : Controls()) {
        if (child->IsNative() || !child->Controls().empty()) {
            child->AttachToHost();
        }
    }
}

void TControl::DetachFromHost() {
    if (TDrawingHost* host = HostSurface()) {
        host->ControlDetached(this);
    }
}

TTransform TControl::LocalTransform() const {
    TTransform t = TTransform::Translation(Position.X(), Position.Y());
    // The centre is a fraction of the size: 0.5, 0.5 on a 40 by 20 control turns it about (20,
    // 10). Without an angle the two shifts would cancel out, so they are skipped.
    if (m_rotationAngle != 0) {
        // Turning about the rotation centre c: p -> c + R (p - c).
        const double cx = double(RotationCenter.X()) * m_width;
        const double cy = double(RotationCenter.Y()) * m_height;
        t = t * TTransform::Translation(cx, cy) * TTransform::Rotation(m_rotationAngle) *
            TTransform::Translation(-cx, -cy);
    }
    return t;
}

// Maps this control's coordinates to those of its nearest native ancestor. Each parent's transform
// goes on the left and so applies after the inner ones: a child at (10, 5) on an unturned drawn
// panel at (100, 20) lands at (110, 25). A native control contributes its position alone, without
// its rotation.
TTransform TControl::LocalToHost() const {
    TTransform t = IsNative() ? TTransform::Translation(Position.X(), Position.Y()) : LocalTransform();
    for (const TControl* p = m_parent; p && !p->IsNative(); p = p->m_parent) {
        t = p->LocalTransform() * t;
    }
    return t;
}

// Unlike LocalToHost, this starts with a transform given inside this control and includes the
// control's own; on a native control, inner comes back unchanged.
TTransform TControl::MapToHost(const TTransform& inner) const {
    TTransform t = inner;
    for (const TControl* p = this; p && !p->IsNative(); p = p->m_parent) {
        t = p->LocalTransform() * t;
    }
    return t;
}

TRectF TControl::HostBounds() const {
    return LocalToHost().MapBounds(PaintRect());
}

void TControl::GeometryChanged(const TRectF& oldBounds, bool moved) {
    if (TDrawingHost* host = HostSurface()) {
        host->ControlChanged(this, oldBounds, moved);
    }
    // Children are placed from the top left corner, so a mere resize or repaint leaves them where
    // they are on the host.
    if (moved) {
        HostGeometryChanged();
    }
}

// Native controls placed on drawn ones move with them; drawn leaves (the plotted items) have nothing
// to pass it on to.
void TControl::HostGeometryChanged() {
    for (TControl* child : Controls()) {
        if (child->IsNative() || !child->Controls().empty()) {
            child->HostGeometryChanged();
        }
    }
}

bool TControl::VisibleToHost() const {
    for (const TControl* c = this; c; c = c->m_parent) {
        if (!c->m_visible) {
            return false;
        }
        // The native ancestor's own flag has been checked by now, and those above it are not
        // looked at. A native control does not stop at itself, because its host lies further up.
        if (c != this && c->IsNative()) {
            break;
        }
    }
    return true;
}

void TControl::HostVisibilityChanged() {
    for (TControl* child : Controls()) {
        if (child->IsNative() || !child->Controls().empty()) {
            child->HostVisibilityChanged();
        }
    }
}

void TControl::SetSize(float width, float height) {
    SetBounds(Position.X(), Position.Y(), width, height);
}

void TControl::SetBounds(float x, float y, float width, float height) {
    // Negative sizes become 0 before the comparison, so asking for -5 on a control of width 0 is
    // no change.
    width = std::max(width, 0.0f);
    height = std::max(height, 0.0f);
    const bool moved = x != Position.X() || y != Position.Y();
    const bool resized = width != m_width || height != m_height;
    if (!moved && !resized) {
        return;
    }
    const TRectF oldBounds = HostBounds();
    // Written directly rather than through the property's setter, which would report the move on
    // its own; this way the host hears of position and size as one change with one set of old
    // bounds.
    Position.m_point = {x, y};
    m_width = width;
    m_height = height;
    // On a turned control a resize also shifts the rotation centre, and with it the children: at a
    // centre of 0.5, going from width 40 to 60 moves it from 20 to 30.
    GeometryChanged(oldBounds, moved || (resized && m_rotationAngle != 0));
    if (resized) {
        // The children are laid out first, so Resized finds them in their new places.
        Realign();
        Resized();
    }
}

void TControl::SetRotationAngle(float angle) {
    // Angles are compared as given, without folding: 0 and 360 count as different.
    if (std::fabs(double(angle) - double(m_rotationAngle)) <= 0.0001) {
        return;
    }
    const TRectF oldBounds = HostBounds();
    m_rotationAngle = angle;
    GeometryChanged(oldBounds, true);
}

void TControl::SetAlign(TAlignLayout align) {
    m_align = align;
    if (m_parent) {
        m_parent->Realign();
    }
}

TBounds TControl::Margins() const {
    return m_extra ? m_extra->margins : TBounds{};
}

void TControl::SetMargins(TBounds margins) {
    Ensure().margins = margins;
    if (m_parent) {
        m_parent->Realign();
    }
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible) {
        return;
    }
    const TRectF oldBounds = HostBounds();
    m_visible = visible;
    VisibilityChanged(oldBounds);
}

void TControl::VisibilityChanged(const TRectF& oldBounds) {
    // Passed as a move: whatever is drawn below this control appears or vanishes with it.
    if (TDrawingHost* host = HostSurface()) {
        host->ControlChanged(this, oldBounds, true);
    }
    HostVisibilityChanged();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    EnabledChanged();
}

void TControl::Repaint() {
    if (TDrawingHost* host = HostSurface()) {
        // Nothing has moved, so the present bounds serve as the old ones.
        host->ControlChanged(this, HostBounds(), false);
    }
}

void TControl::Paint(TCanvas&) const {}

void TControl::Realign() {
    // A request that comes in while the children are being placed is dropped, not queued, which
    // keeps a layout from starting itself again. Requests during loading are dropped as well, so
    // the children stay as they are until Realign is called after it.
    if (m_realigning || IsLoading()) {
        return;
    }
    m_realigning = true;
    const std::vector<TControl*>& controls = Controls();
    std::vector<TAlignedChild> children;
    children.reserve(controls.size());
    for (const TControl* c : controls) {
        children.push_back({c->m_align, c->Margins(), c->Position.Point(), c->m_width, c->m_height});
    }
    // A child's own layout may run as it is placed, but it never changes its siblings.
    const std::vector<TControl*> snapshot = controls;
    for (const TPlacement& p : AlignLayout(m_width, m_height, children)) {
        // Child is an index into the list handed to AlignLayout, which has the same order as the
        // snapshot. A child already in its place returns early from SetBounds and causes no
        // repaint.
        snapshot[p.Child]->SetBounds(p.X, p.Y, p.Width, p.Height);
    }
    m_realigning = false;
}
