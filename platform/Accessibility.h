#pragma once

// How our widgets and drawn controls describe themselves to assistive technology. Only platform
// sources include this.

#include <QAccessible>
#include <QAccessibleWidget>

#include <functional>

class TControl;

// A widget of ours that makes its own accessible interface (a mix-in beside QWidget).
class AccessibleWidget {
public:
    virtual ~AccessibleWidget() = default;
    virtual QAccessibleInterface* CreateAccessible() = 0;
};

// Lets Qt ask AccessibleWidget for its interface; called before the first widget is made.
void EnsureAccessibleFactory();

// The interface that stands for a control with no widget of its own (a drawn control, a tab's
// header): made by create on first use, registered with Qt, and removed when the control goes.
QAccessibleInterface* VirtualAccessible(const TControl* control,
                                        const std::function<QAccessibleInterface*()>& create);
// The one made earlier, if any.
QAccessibleInterface* FindVirtualAccessible(const TControl* control);
void ForgetAccessible(const TControl* control);

// A member of a virtual interface: when Qt deletes the interface first (at exit, say), the table
// above stops naming it.
class VirtualAccessibleGuard {
public:
    explicit VirtualAccessibleGuard(const TControl* control) : m_control(control) {}
    ~VirtualAccessibleGuard();
    VirtualAccessibleGuard(const VirtualAccessibleGuard&) = delete;
    VirtualAccessibleGuard& operator=(const VirtualAccessibleGuard&) = delete;

private:
    const TControl* m_control;
};

// Tells assistive technology of a change, when a screen reader listens; costs nothing otherwise.
void NotifyAccessible(QObject* object, QAccessible::Event type);
void NotifyAccessibleValue(QObject* object, double value);
void NotifyAccessibleState(QObject* object, QAccessible::State changed);
void NotifyAccessible(QAccessibleInterface* iface, QAccessible::Event type);
