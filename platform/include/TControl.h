#pragma once

#include "AlignLayout.h"
#include "Geometry.h"
#include "TComponent.h"
#include "TDrawingHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Forward.h"

enum class TPointKind : unsigned char { Position, RotationCenter };

// What a drawn control is to assistive technology; a native control's widget knows its own role.
enum class TAccessibleRole { None, StaticText, Chart };

// A point property of a control. Assignments go through the control so that it can lay out and repaint;
// assigning the value it already has does nothing, any other value always takes effect.
//
// It holds nothing but the point: it is always a member of a TControl, and finds that control from
// its own address, as a pointer back would add half again to the size of every plotted item's points.
template <TPointKind Kind> class TPointProperty {
public:
    // control is the one whose property this is, which a change repaints; the property lives inside it.
    TPointProperty(TControl& control, TPointF initial) : m_control(control), m_point(initial) {}
    TPointProperty(const TPointProperty&) = delete;
    TPointProperty& operator=(const TPointProperty&) = delete;

    float X() const { return m_point.X; }
    float Y() const { return m_point.Y; }
    TPointF Point() const { return m_point; }
    void SetX(float x) { SetPoint({x, m_point.Y}); }
    void SetY(float y) { SetPoint({m_point.X, y}); }
    void SetPoint(TPointF point);

private:
    friend class TControl; // which sets a point together with the size, as one change
    TControl& m_control;
    TPointF m_point;
};

using TPosition = TPointProperty<TPointKind::Position>;
using TRotationCenter = TPointProperty<TPointKind::RotationCenter>;

// A visual component. Its properties are the single source of truth; Qt only shows them.
//
// Two kinds of control share this class. Native controls (TNativeControl: buttons, fields, the form,
// tab pages) are shown by a Qt widget of their own, so focus, editing and accessibility are Qt's.
// Drawn controls (panels, shapes, labels) have no widget: the nearest native ancestor that is a
// surface paints them in tree order, later siblings on top, and does not clip them to their parent.
//
// Controls parented after their form has loaded are items: they are drawn once into the surface's
// cached layer. Changing an item afterwards still shows, at the cost of redrawing the layer.
//
// Every property setter has one shape: a value the property already has (within its threshold, as
// for RotationAngle) changes nothing; otherwise it is assigned, what it changes is repainted, and
// the change event, where the property has one, fires. Setting a property from code fires its event
// just as the user's change does (TSwitch::SetIsChecked fires OnSwitch, TArcDial::SetValue fires
// OnChange); no property setter is silent.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TControl* Parent() const { return m_parent; }
    void SetParent(TControl* parent);
    const std::vector<TControl*>& Controls() const;

    TPosition Position{*this, {0, 0}};
    // Fractions of the width and height; the default turns the control about the centre of its box.
    TRotationCenter RotationCenter{*this, {0.5f, 0.5f}};

    float Width() const { return m_width; }
    float Height() const { return m_height; }
    void SetWidth(float width) { SetSize(width, m_height); }
    void SetHeight(float height) { SetSize(m_width, height); }
    void SetSize(float width, float height);
    void SetBounds(float x, float y, float width, float height);

    // Degrees, clockwise on screen. A change of 0.0001 or less is ignored.
    float RotationAngle() const { return m_rotationAngle; }
    void SetRotationAngle(float angle);

    TAlignLayout Align() const { return m_align; }
    void SetAlign(TAlignLayout align);
    TBounds Margins() const;
    void SetMargins(TBounds margins);

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // What a screen reader says for the control. A drawn control is shown to it only when it has a
    // role; the controls below it are shown either way.
    const std::string& AccessibleName() const;
    void SetAccessibleName(const std::string& name);
    virtual TAccessibleRole AccessibleRole() const;
    void SetAccessibleRole(TAccessibleRole role);
    // The name as read out: the accessible name, or what the control shows when that is empty.
    virtual std::string AccessibleText() const { return AccessibleName(); }
    // A summary, worked out only when assistive technology asks for it; empty without one.
    std::string AccessibleDescription() const;
    void SetAccessibleDescription(std::function<std::string()> describe);

    // Maps this control's own coordinates to those of the widget that shows it: the nearest native
    // ancestor's for a drawn control and for a native one alike.
    TTransform LocalToHost() const;
    // Maps from coordinates inside this drawn control (inner takes them to its own) to its host's,
    // composed in the order LocalToHost composes a child's, so a drawing placed by inner lands on the
    // very pixels a child control placed there would.
    TTransform MapToHost(const TTransform& inner) const;
    TRectF HostBounds() const;
    bool IsItem() const { return m_isItem; }
    virtual bool IsNative() const { return false; }
    // Whether the control shows on its host: it and every drawn parent up to the host are visible.
    bool VisibleToHost() const;
    // The surface that paints this drawn control (or, for a native one, its parent's), if any.
    TDrawingHost* HostSurface() const;

    // Lays the aligned children out again in the current size. Nothing is laid out while the form is
    // still being built, so aligned controls keep their design order until then.
    void Realign();
    // True while the form that holds this control is being built.
    virtual bool IsLoading() const { return m_parent && m_parent->IsLoading(); }

    // Draws a drawn control in its own coordinates.
    virtual void Paint(TCanvas& canvas) const;
    // The area that Paint may touch, in own coordinates.
    virtual TRectF PaintRect() const { return TRectF{0, 0, m_width, m_height}.Inflated(1); }

    // Its place in the paint list of the surface that draws it; only that surface keeps it.
    std::int32_t HostIndex() const { return m_hostIndex; }
    void SetHostIndex(TBadge<SurfaceWidget>, std::int32_t index) { m_hostIndex = index; }

protected:
    void BeforeDestruction() override;
    // A surface control (form, tab page) paints the drawn controls below it.
    virtual TDrawingHost* Surface() const { return nullptr; }
    // Asks for a repaint after a change of look that keeps the geometry.
    virtual void Repaint();
    virtual void Resized() {}
    // Runs on a control after a child joined or left it.
    virtual void ChildrenChanged() {}

    // How a control is shown, which native controls do their own way: joining and leaving the widget
    // that shows it, a change of its box (oldBounds in host coordinates; moved says that what is drawn
    // below it moves too), a move or a change of visibility of the drawn controls it sits on, and
    // changes of its visibility, enabled state and accessible name.
    virtual void AttachToHost();
    virtual void DetachFromHost();
    virtual void GeometryChanged(const TRectF& oldBounds, bool moved);
    virtual void HostGeometryChanged();
    virtual void HostVisibilityChanged();
    virtual void VisibilityChanged(const TRectF& oldBounds);
    virtual void EnabledChanged() {}
    virtual void AccessibleNameChanged() {}

private:
    template <TPointKind> friend class TPointProperty;
    // What only containers, aligned controls and named ones have; a plotted item has none of it.
    struct Extra;
    Extra& Ensure();

    const TControl* NativeAncestor() const;
    TTransform LocalTransform() const;

    TControl* m_parent = nullptr;
    std::unique_ptr<Extra> m_extra;
    float m_width = 0;
    float m_height = 0;
    float m_rotationAngle = 0;
    std::int32_t m_hostIndex = -1;
    TAlignLayout m_align = TAlignLayout::None;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_isItem = false;
    bool m_realigning = false;
};
