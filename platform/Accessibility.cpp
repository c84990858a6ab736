/*
 * Connects widgets and drawn controls to Qt's accessibility. A widget gets its interface through
 * the factory, while a control without a widget gets one registered by hand, its id kept in a
 * table keyed by the control's address. The notify functions then pass changes on to Qt.
 */
#include "Accessibility.h"

#include <QWidget>

#include <unordered_map>

namespace {

std::unordered_map<const TControl*, QAccessible::Id>& VirtualIds() {
    static std::unordered_map<const TControl*, QAccessible::Id> ids;
    return ids;
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // The mix-in isn't a QObject, so this needs dynamic_cast rather than qobject_cast; null leaves
    // the object to Qt's other factories.
    if (auto* widget = dynamic_cast<AccessibleWidget*>(object)) {
        return widget->CreateAccessible();
    }
    return nullptr;
}

} // namespace

VirtualAccessibleGuard::~VirtualAccessibleGuard() {
    // Erasing a key that is already gone does nothing, so this may follow ForgetAccessible.
    VirtualIds().erase(m_control);
}

void EnsureAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

QAccessibleInterface* FindVirtualAccessible(const TControl* control) {
    const auto it = VirtualIds().find(control);
    return it == VirtualIds().end() ? nullptr : QAccessible::accessibleInterface(it->second);
}

QAccessibleInterface* VirtualAccessible(const TControl* control,
                                        const std::function<QAccessibleInterface*()>& create) {
    if (QAccessibleInterface* existing = FindVirtualAccessible(control)) {
        return existing;
    }
    QAccessibleInterface* iface = create();
    // From here Qt owns the interface and the table holds only its id.
    VirtualIds()[control] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

void ForgetAccessible(const TControl* control) {
    auto& ids = VirtualIds();
    if (ids.empty()) {
        return;
    }
    const auto it = ids.find(control);
    if (it != ids.end()) {
        const QAccessible::Id id = it->second;
        // The entry goes before the interface: deleting that may run a VirtualAccessibleGuard,
        // which erases the same key and would leave the iterator dangling.
        ids.erase(it);
        QAccessible::deleteAccessibleInterface(id);
    }
}

// Without a screen reader listening nothing is made or sent.
void NotifyAccessible(QObject* object, QAccessible::Event type) {
    if (QAccessible::isActive()) {
        QAccessibleEvent event(object, type);
        QAccessible::updateAccessibility(&event);
    }
}

void NotifyAccessibleValue(QObject* object, double value) {
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(object, value);
        QAccessible::updateAccessibility(&event);
    }
}

void NotifyAccessibleState(QObject* object, QAccessible::State changed) {
    if (QAccessible::isActive()) {
        QAccessibleStateChangeEvent event(object, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void NotifyAccessible(QAccessibleInterface* iface, QAccessible::Event type) {
    // FindVirtualAccessible gives null for a control without an interface, so its result can be
    // passed straight in.
    if (QAccessible::isActive() && iface) {
        QAccessibleEvent event(iface, type);
        QAccessible::updateAccessibility(&event);
    }
}
