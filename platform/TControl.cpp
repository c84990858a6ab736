#include "TControl.h"

#include "QtBridge.h"
#include "SurfaceWidget.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

struct TControl::NativeHandle {
    QPointer<QWidget> widget;
};

void TPosition::SetPoint(TPointF point) {
    if (point == m_point) {
        return;
    }
    const TRectF oldBounds = m_control.HostBounds();
    m_point = point;
    m_control.GeometryChanged(oldBounds, m_kind == Kind::Position || m_control.RotationAngle() != 0);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    // Owned items go first, while their parent and host still exist; then whatever is parented here
    // without being owned here is let go.
    DestroyComponents();
    while (!m_controls.empty()) {
        m_controls.back()->SetParent(nullptr);
    }
    SetParent(nullptr);
    if (m_native && m_native->widget) {
        delete m_native->widget.data();
    }
}

void TControl::SetName(const std::string& name) {
    TComponent::SetName(name);
    if (QWidget* widget = NativeWidget()) {
        widget->setObjectName(ToQt(name));
    }
}

void TControl::ReleaseNativeWidget() {
    QWidget* widget = NativeWidget();
    if (!widget) {
        return;
    }
    widget->blockSignals(true);
    for (QObject* child : widget->findChildren<QObject*>()) {
        child->blockSignals(true);
    }
    delete widget;
}

QWidget* TControl::NativeWidget() const {
    return m_native ? m_native->widget.data() : nullptr;
}

void TControl::SetNativeWidget(QWidget* widget) {
    m_native = std::make_unique<NativeHandle>();
    m_native->widget = widget;
    widget->setObjectName(ToQt(Name()));
}

const TControl* TControl::NativeAncestor() const {
    for (const TControl* p = m_parent; p; p = p->m_parent) {
        if (p->IsNative()) {
            return p;
        }
    }
    return nullptr;
}

SurfaceWidget* TControl::HostSurface() const {
    const TControl* ancestor = NativeAncestor();
    return ancestor ? ancestor->Surface() : nullptr;
}

void TControl::SetParent(TControl* parent) {
    if (parent == m_parent) {
        return;
    }
    if (m_parent) {
        DetachFromHost();
        auto& siblings = m_parent->m_controls;
        const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
        siblings.erase(std::next(it).base());
        m_parent->ChildrenChanged();
    }
    m_parent = parent;
    if (m_parent) {
        m_parent->m_controls.push_back(this);
        const SurfaceWidget* host = HostSurface();
        m_isItem = host && host->Live();
        AttachToHost();
        m_parent->ChildrenChanged();
    }
}

void TControl::AttachToHost() {
    if (IsNative()) {
        const TControl* ancestor = NativeAncestor();
        QWidget* widget = NativeWidget();
        if (widget && ancestor) {
            widget->setParent(ancestor->NativeWidget());
            UpdateNativeGeometry();
            UpdateNativeVisibility();
        }
        return;
    }
    if (SurfaceWidget* host = HostSurface()) {
        host->ControlAttached(this);
    }
    // Native controls placed on this one before it had a parent now find their widget parent.
    for (TControl* child : m_controls) {
        if (child->IsNative() || !child->m_controls.empty()) {
            child->AttachToHost();
        }
    }
}

void TControl::DetachFromHost() {
    if (IsNative()) {
        if (QWidget* widget = NativeWidget()) {
            widget->hide();
        }
        return;
    }
    if (SurfaceWidget* host = HostSurface()) {
        host->ControlDetached(this);
    }
}

TTransform TControl::LocalTransform() const {
    TTransform t = TTransform::Translation(Position.X(), Position.Y());
    if (m_rotationAngle != 0) {
        // Turning about the rotation centre c: p -> c + R (p - c).
        const double cx = double(RotationCenter.X()) * m_width;
        const double cy = double(RotationCenter.Y()) * m_height;
        t = t * TTransform::Translation(cx, cy) * TTransform::Rotation(m_rotationAngle) *
            TTransform::Translation(-cx, -cy);
    }
    return t;
}

TTransform TControl::LocalToHost() const {
    TTransform t = IsNative() ? TTransform::Translation(Position.X(), Position.Y()) : LocalTransform();
    for (const TControl* p = m_parent; p && !p->IsNative(); p = p->m_parent) {
        t = p->LocalTransform() * t;
    }
    return t;
}

TRectF TControl::HostBounds() const {
    return LocalToHost().MapBounds(PaintRect());
}

void TControl::GeometryChanged(const TRectF& oldBounds, bool moved) {
    if (IsNative()) {
        UpdateNativeGeometry();
    } else if (SurfaceWidget* host = HostSurface()) {
        host->ControlChanged(this, oldBounds, moved);
    }
    if (moved && !IsNative()) {
        UpdateNativeGeometryBelow();
    }
}

void TControl::UpdateNativeGeometry() {
    QWidget* widget = NativeWidget();
    if (!widget || !m_parent) {
        return;
    }
    double x = 0;
    double y = 0;
    LocalToHost().Map(0, 0, x, y);
    const int left = int(std::lround(x));
    const int top = int(std::lround(y));
    widget->setGeometry(left, top, int(std::lround(x + m_width)) - left,
                        int(std::lround(y + m_height)) - top);
}

void TControl::UpdateNativeGeometryBelow() {
    for (TControl* child : m_controls) {
        if (child->IsNative()) {
            child->UpdateNativeGeometry();
        } else if (!child->m_controls.empty()) {
            child->UpdateNativeGeometryBelow();
        }
    }
}

bool TControl::VisibleToHost() const {
    for (const TControl* c = this; c; c = c->m_parent) {
        if (!c->m_visible) {
            return false;
        }
        if (c != this && c->IsNative()) {
            break;
        }
    }
    return true;
}

void TControl::UpdateNativeVisibility() {
    if (QWidget* widget = NativeWidget(); widget && m_parent) {
        widget->setVisible(VisibleToHost());
    }
    if (!IsNative()) {
        for (TControl* child : m_controls) {
            if (child->IsNative() || !child->m_controls.empty()) {
                child->UpdateNativeVisibility();
            }
        }
    }
}

void TControl::SetSize(float width, float height) {
    SetBounds(Position.X(), Position.Y(), width, height);
}

void TControl::SetBounds(float x, float y, float width, float height) {
    width = std::max(width, 0.0f);
    height = std::max(height, 0.0f);
    const bool moved = x != Position.X() || y != Position.Y();
    const bool resized = width != m_width || height != m_height;
    if (!moved && !resized) {
        return;
    }
    const TRectF oldBounds = HostBounds();
    Position.m_point = {x, y};
    m_width = width;
    m_height = height;
    GeometryChanged(oldBounds, moved || (resized && m_rotationAngle != 0));
    if (resized) {
        if (SurfaceWidget* surface = Surface()) {
            surface->FitLayerToSize();
        }
        Realign();
        Resized();
    }
}

void TControl::SetRotationAngle(float angle) {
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

void TControl::SetMargins(TBounds margins) {
    m_margins = margins;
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
    if (!IsNative()) {
        // Passed as a move: whatever is drawn below this control appears or vanishes with it.
        if (SurfaceWidget* host = HostSurface()) {
            host->ControlChanged(this, oldBounds, true);
        }
    }
    UpdateNativeVisibility();
}

void TControl::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (QWidget* widget = NativeWidget()) {
        widget->setEnabled(enabled);
    }
}

void TControl::Repaint() {
    if (QWidget* widget = NativeWidget()) {
        widget->update();
    } else if (SurfaceWidget* host = HostSurface()) {
        host->ControlChanged(this, HostBounds(), false);
    }
}

void TControl::Paint(QPainter&) const {}

void TControl::Realign() {
    if (m_realigning || IsLoading()) {
        return;
    }
    m_realigning = true;
    std::vector<TControl*> aligned;
    for (TControl* child : m_controls) {
        if (child->m_align != TAlignLayout::None) {
            aligned.push_back(child);
        }
    }
    // Bars and columns keep their design order: top-aligned controls stack by their y, left-aligned
    // ones line up by their x.
    std::stable_sort(aligned.begin(), aligned.end(),
                     [](const TControl* a, const TControl* b) { return a->Position.Y() < b->Position.Y(); });
    TRectF free{0, 0, m_width, m_height};
    const auto place = [&](TAlignLayout kind) {
        for (TControl* c : aligned) {
            if (c->m_align != kind) {
                continue;
            }
            const TBounds m = c->m_margins;
            switch (kind) {
            case TAlignLayout::MostTop:
            case TAlignLayout::Top:
                c->SetBounds(free.Left + m.Left, free.Top + m.Top, free.Width() - m.Left - m.Right,
                             c->m_height);
                free.Top += c->m_height + m.Top + m.Bottom;
                break;
            case TAlignLayout::Bottom:
                c->SetBounds(free.Left + m.Left, free.Bottom - m.Bottom - c->m_height,
                             free.Width() - m.Left - m.Right, c->m_height);
                free.Bottom -= c->m_height + m.Top + m.Bottom;
                break;
            case TAlignLayout::Left:
                c->SetBounds(free.Left + m.Left, free.Top + m.Top, c->m_width,
                             free.Height() - m.Top - m.Bottom);
                free.Left += c->m_width + m.Left + m.Right;
                break;
            case TAlignLayout::Right:
                c->SetBounds(free.Right - m.Right - c->m_width, free.Top + m.Top, c->m_width,
                             free.Height() - m.Top - m.Bottom);
                free.Right -= c->m_width + m.Left + m.Right;
                break;
            case TAlignLayout::Client:
                c->SetBounds(free.Left + m.Left, free.Top + m.Top, free.Width() - m.Left - m.Right,
                             free.Height() - m.Top - m.Bottom);
                break;
            case TAlignLayout::None:
                break;
            }
        }
    };
    place(TAlignLayout::MostTop);
    place(TAlignLayout::Top);
    place(TAlignLayout::Bottom);
    std::stable_sort(aligned.begin(), aligned.end(),
                     [](const TControl* a, const TControl* b) { return a->Position.X() < b->Position.X(); });
    place(TAlignLayout::Left);
    place(TAlignLayout::Right);
    place(TAlignLayout::Client);
    m_realigning = false;
}
